#include "support/harness.h"

#include "game/round.h"

namespace zq::testing {

void Harness::SetUpBoard(int16_t n, char pattern) { SetUpRound(g, RoundChoice{n, pattern}); }

std::string ShownAt(const TextScreen& s, const BoardLayout& layout, int16_t cell) {
  const int column = ScreenColumn(layout, cell);
  const int row = ScreenRow(layout, cell);
  return {static_cast<char>(s.At(column, row).ch), static_cast<char>(s.At(column + 1, row).ch)};
}

int ForegroundAt(const TextScreen& s, const BoardLayout& layout, int16_t cell) {
  return s.At(ScreenColumn(layout, cell) + 1, ScreenRow(layout, cell)).attr & 0x0F;
}

std::vector<int16_t> ShownBoard(const TextScreen& s, const BoardLayout& layout) {
  const int16_t area = static_cast<int16_t>(layout.size * layout.size);
  std::vector<int16_t> out;
  for (int16_t cell = 1; cell <= area; ++cell) {
    int value = 0;
    for (char ch : ShownAt(s, layout, cell))
      if (ch >= '0' && ch <= '9') value = value * 10 + (ch - '0');
    out.push_back(static_cast<int16_t>(value == 0 ? area : value));
  }
  return out;
}

}  // namespace zq::testing
