#include "backends/web/screen_access.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/keys.h"

namespace zq {

namespace {
constexpr uint8_t kTopLeft = 0xDA, kTopTee = 0xC2, kTopRight = 0xBF, kLeftTee = 0xC3,
                  kBottomLeft = 0xC0, kHorizontal = 0xC4, kVertical = 0xB3, kBlock = 0xDB;

// Shades, box drawing and blocks (the frames, the field, the wipes' fill)
// read as nothing; a row should read as its words and numbers.
bool IsDrawing(uint8_t byte) { return byte >= 0xB0 && byte <= 0xDF; }

// Whether a row only lost characters (a wipe on its way over it).
bool Erased(const TextScreen& before, const TextScreen& after, int row) {
  if (before.Width() != after.Width()) return false;
  for (int column = 1; column <= after.Width(); ++column) {
    const uint8_t byte = after.At(column, row).ch;
    if (byte != before.At(column, row).ch && byte != ' ' && byte != 0 && !IsDrawing(byte))
      return false;
  }
  return true;
}

bool SameRow(const TextScreen& a, const TextScreen& b, int row) {
  if (a.Width() != b.Width()) return false;
  for (int column = 1; column <= a.Width(); ++column)
    if (a.At(column, row).ch != b.At(column, row).ch) return false;
  return true;
}

bool IsQuestion(const std::string& text) { return !text.empty() && text.back() == '?'; }

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<int> NumberIn(uint8_t high, uint8_t low) {
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (high == ' ' && digit(low)) return low - '0';
  if (digit(high) && digit(low)) return (high - '0') * 10 + (low - '0');
  return std::nullopt;
}

// An announcement on a line of its own.
void Say(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

std::string Number(int n) {
  std::string text;
  if (n >= 10) text += static_cast<char>('0' + n / 10);
  text += static_cast<char>('0' + n % 10);
  return text;
}

// The direction a number moved in, as the player's keys name it; -1 when
// it moved further than one cell.
constexpr std::array<const char*, 4> kDirections = {"up", "down", "left", "right"};
int Direction(int from, int to, int size) {
  if (to == from - size) return 0;
  if (to == from + size) return 1;
  if (to == from - 1 && from % size != 0) return 2;
  if (to == from + 1 && to % size != 0) return 3;
  return -1;
}
}  // namespace

std::string AccessibleRow(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.Width(); ++column) {
    const uint8_t byte = screen.At(column, row).ch;
    if (byte == 0 || IsDrawing(byte))
      text += ' ';
    else
      AppendUtf8(text, Cp437ToUnicode(byte));
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

AccessibleRows AccessibleText(const TextScreen& screen) {
  AccessibleRows rows;
  for (int row = 1; row <= kScreenRows; ++row)
    rows[static_cast<size_t>(row - 1)] = AccessibleRow(screen, row);
  return rows;
}

std::optional<BoardView> ReadBoard(const TextScreen& screen) {
  if (screen.Width() != 40) return std::nullopt;
  auto at = [&](int column, int row) -> uint8_t {
    if (column < 1 || column > screen.Width() || row < 1 || row > kScreenRows) return 0;
    return screen.At(column, row).ch;
  };
  for (int top = 1; top <= kScreenRows; ++top) {
    for (int left = 1; left <= screen.Width(); ++left) {
      if (at(left, top) != kTopLeft) continue;
      // The top edge gives the size: a tee between cells, a corner after the last.
      int size = 0;
      for (;;) {
        const int corner = left + 3 * (size + 1);
        if (at(corner - 2, top) != kHorizontal || at(corner - 1, top) != kHorizontal) break;
        ++size;
        if (at(corner, top) == kTopRight) break;
        if (at(corner, top) != kTopTee) {
          size = 0;
          break;
        }
      }
      if (size < 2) continue;
      bool edges = at(left, top + 2 * size) == kBottomLeft;
      for (int i = 1; i < size && edges; ++i) edges = at(left, top + 2 * i) == kLeftTee;
      if (!edges) continue;

      BoardView board;
      board.size = size;
      const int area = size * size;
      std::array<bool, kMaxBoardCells> seen{};
      std::array<uint8_t, kMaxBoardCells> colours{};
      size_t numbers = 0;
      int blanks = 0, block_blanks = 0;
      for (int r = 0; r < size && blanks <= 1; ++r) {
        for (int c = 0; c < size; ++c) {
          const int column = left + 1 + 3 * c, row = top + 1 + 2 * r;
          if (at(column - 1, row) != kVertical) return std::nullopt;
          const uint8_t high = at(column, row), low = at(column + 1, row);
          int number = 0;
          if (high == low && (high == kBlock || high == ' ')) {
            ++blanks;
            if (high == kBlock) ++block_blanks;
          } else if (const std::optional<int> n = NumberIn(high, low); n && *n >= 1 && *n < area) {
            number = *n;
            if (seen[static_cast<size_t>(number)]) return std::nullopt;
            seen[static_cast<size_t>(number)] = true;
            colours[numbers++] = static_cast<uint8_t>(screen.At(column + 1, row).attr & 0x0F);
          } else {
            return std::nullopt;
          }
          board.cells[static_cast<size_t>(r * size + c)] = static_cast<int8_t>(number);
        }
      }
      if (blanks != 1) return std::nullopt;
      board.goal = block_blanks == 0;
      // The hint: the one number not in the colour of all the others.
      std::array<int, 16> counts{};
      for (size_t i = 0; i < numbers; ++i) ++counts[colours[i]];
      if (std::count(counts.begin(), counts.end(), 0) == 14 && numbers > 2) {
        size_t i = 0;
        for (int cell = 0; cell < area; ++cell) {
          const int number = board.cells[static_cast<size_t>(cell)];
          if (number == 0) continue;
          if (counts[colours[i]] == 1) board.hint = number;
          ++i;
        }
      }
      return board;
    }
  }
  return std::nullopt;
}

std::optional<BoardView> ReadBoard(const TextScreen& screen, const std::optional<BoardView>& last) {
  std::optional<BoardView> board = ReadBoard(screen);
  if (board && last && board->hint == 0 && !board->goal && !last->goal &&
      board->cells == last->cells)
    board->hint = last->hint;
  return board;
}

std::string Announcer::Observe(const TextScreen& screen, Millis now, InputSeen input) {
  std::string out;
  AccessibleRows& rows = rows_;
  for (int row = 1; row <= kScreenRows; ++row)
    rows[static_cast<size_t>(row - 1)] = AccessibleRow(screen, row);
  if (!started_ || screen.Width() != width_) {
    started_ = true;
    width_ = screen.Width();
    board_.reset();
    computer_ = false;
  }
  if (input.any) {
    last_key_ = input.last_key;
    quiet_ = false;
  }
  const bool question_on_title = question_row_ == 1;

  // The help pages: their title (the first line) and the prompt under them.
  std::string help;
  if (width_ == 80) {
    std::string title, prompt;
    for (int row = 2; row <= 23; ++row) {
      const std::string& text = rows[static_cast<size_t>(row - 1)];
      if (StartsWith(text, "Press Return"))
        prompt = text;
      else if (title.empty() && !text.empty())
        title = text;
    }
    if (!prompt.empty()) help = title.empty() ? prompt : title + ". " + prompt;
  }
  if (help != help_ && !help.empty()) Say(out, help);
  help_ = help;

  if (width_ == 40) {
    const std::string& title = rows[0];
    ObserveBoard(ReadBoard(screen), IsQuestion(title) || question_on_title ? title_ : title, input,
                 out);
    if (!IsQuestion(title)) title_ = title;
    ObservePraise(screen, rows[1], now, out);
  } else {
    ObservePraise(screen, {}, now, out);
  }

  // The question that waits: the lowest on the screen (the one asked last).
  // Asked on the title row of the playfield (its second row is the
  // praise's, which may end in "?" too), inside the frame of the start screen.
  int question_row = 0;
  if (help.empty()) {
    const int first = width_ == 40 ? 1 : 2, last = width_ == 40 ? 1 : 23;
    for (int row = first; row <= last; ++row)
      if (IsQuestion(rows[static_cast<size_t>(row - 1)])) question_row = row;
  }
  const std::string question =
      question_row != 0 ? rows[static_cast<size_t>(question_row - 1)] : std::string();
  if (question_row != 0 && (question_row != question_row_ || question != question_) &&
      !(question_row == question_row_ && Erased(last_, screen, question_row)))
    Say(out, question);
  question_row_ = question_row;
  question_ = question;
  last_ = screen;
  return out;
}

void Announcer::ObserveBoard(const std::optional<BoardView>& board, const std::string& title,
                             const InputSeen& input, std::string& out) {
  if (!board) {
    board_.reset();
    computer_ = false;
    return;
  }
  if (!board_ || board_->size != board->size) {
    out += Number(board->size) + " by " + Number(board->size) + (board->goal ? " goal" : " board");
    if (!title.empty()) out += ", " + title;
    out += '\n';
    board_ = board;
    return;
  }
  // The title row is painted over for other reasons too (the praise, a
  // question declined): its going means the mode went only after F4.
  if (title != title_) {
    if (!title.empty())
      Say(out, title);
    else if (!title_.empty() && last_key_ == ScanKey(kScanF4))
      Say(out, title_ + " off");
  }
  if (board->goal != board_->goal) {
    Say(out, board->goal ? "goal shown" : "board shown");
  } else if (board->cells != board_->cells) {
    // Which numbers stand somewhere else now.
    // Several numbers one step the same way are a slide (a click's, or
    // keys faster than the frames); anything else is chaos.
    int moved = 0, direction = -1;
    bool slide = true;
    std::string numbers;
    const int area = board->size * board->size;
    for (int cell = 0; cell < area; ++cell) {
      const int n = board->cells[static_cast<size_t>(cell)];
      if (n == 0 || board_->cells[static_cast<size_t>(cell)] == n) continue;
      const auto from = static_cast<int>(
          std::find(board_->cells.begin(), board_->cells.end(), static_cast<int8_t>(n)) -
          board_->cells.begin());
      const int way = Direction(from, cell, board->size);
      slide = slide && way >= 0 && (moved == 0 || way == direction);
      direction = way;
      numbers += (moved++ == 0 ? "" : ", ") + Number(n);
    }
    if (!computer_ && !(quiet_ && !input.any)) {
      if (moved == 1 && last_key_ == ScanKey(kScanF6)) {  // moves after F6 are the computer's
        computer_ = true;
        Say(out, "computer playing");
      } else if (slide) {
        Say(out, numbers + " moved " + kDirections[static_cast<size_t>(direction)]);
      } else {
        Say(out, "chaos: " + Number(moved) + " numbers moved");
      }
    }
  }
  // The computer may finish a move or two after Esc: they stay unsaid.
  if (computer_ && input.escape) {
    computer_ = false;
    quiet_ = true;
    Say(out, "computer stopped");
  }
  board_ = board;
}

void Announcer::ObservePraise(const TextScreen& screen, const std::string& row, Millis now,
                              std::string& out) {
  // Its letters travel, spaces too, before they stand: the row's bytes
  // stand still only once the praise is whole. A wipe only takes letters away.
  if (!SameRow(last_, screen, 2)) {
    if (row != praise_) praise_said_ = praise_said_ && Erased(last_, screen, 2);
    praise_ = row;
    praise_since_ = now;
  }
  if (!praise_.empty() && !praise_said_ && now - praise_since_ >= kSettle) {
    Say(out, praise_);
    praise_said_ = true;
  }
}

std::optional<Millis> Announcer::Deadline() const {
  if (praise_.empty() || praise_said_) return std::nullopt;
  return praise_since_ + kSettle;
}

}  // namespace zq
