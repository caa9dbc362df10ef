#include "presentation/wipes.h"

#include <array>
#include <cmath>

#include "console/colours.h"
#include "console/screen_services.h"
#include "presentation/wipe_effects.h"

namespace zq {

namespace {
constexpr int16_t kColumns = 40;
constexpr int16_t kRows = 25;

// A pause whose tone and length are both random: the tone is drawn first,
// and not at all when it would not sound.
void RandomHold(WipeCanvas& c, int base_frequency, int frequency_spread, int base_duration,
                int duration_spread) {
  int frequency = 0;
  if (c.Sound()) frequency = base_frequency + c.RandomBelow(frequency_spread);
  const int duration = base_duration + c.RandomBelow(duration_spread);
  c.Hold(frequency, duration);
}

// Nearest integer, a half rounding up (the quotients here are never negative).
int16_t RoundHalfUp(double x) { return static_cast<int16_t>(std::floor(x + 0.5)); }

void PaintIfOnScreen(WipeCanvas& c, int16_t column, int16_t row) {
  if (column >= 1 && column <= kColumns) c.Paint(column, row);
}
}  // namespace

void ConsoleWipeCanvas::Paint(int column, int row) {
  PokeString(con_, column, row, fill_, colour_, kBlack, kColumns);
}

void ConsoleWipeCanvas::Hold(int frequency, int duration) {
  if (sound_)
    Tone(con_, frequency, duration);
  else
    con_.Pause(duration);
}

int ConsoleWipeCanvas::RandomBelow(int n) { return con_.RandomBelow(n); }

void RunWipeFromCentre(WipeCanvas& c) {
  for (int16_t k = 20; k >= 1; --k) {
    const bool even = k % 2 == 0;
    if (even) {
      const int16_t h = k / 2;
      for (int16_t col = kColumns; col >= 1; --col) {
        c.Paint(col, h);
        c.Paint(col, 26 - h);
      }
    }
    for (int16_t r = kRows; r >= 1; --r) {
      c.Paint(k, r);
      c.Paint(41 - k, r);
    }
    if (even) c.Hold(3000 / k, 2 * k);
  }
}

void RunWipeAcross(WipeCanvas& c) {
  for (int16_t i = 1; i <= kColumns; ++i) {
    for (int16_t r = 1; r <= kRows; ++r) c.Paint(r % 2 == 1 ? i : 41 - i, r);
    RandomHold(c, 500, 20, 10, 30);
  }
}

void RunWipeDown(WipeCanvas& c) {
  for (int16_t i = 1; i <= kRows; ++i) {
    for (int16_t col = 1; col <= kColumns; ++col) c.Paint(col, col % 2 == 1 ? i : 26 - i);
    RandomHold(c, 500, 20, 10, 30);
  }
}

void RunWipeToSeams(WipeCanvas& c) {
  // Every seam is drawn before anything is painted.
  std::array<int16_t, kRows + 1> seam{};
  for (int16_t r = 1; r <= kRows; ++r)
    seam[static_cast<size_t>(r)] = static_cast<int16_t>(10 + c.RandomBelow(21));
  for (int16_t k = 1; k <= kColumns; ++k) {
    for (int16_t r = 1; r <= kRows; ++r) {
      const int16_t s = seam[static_cast<size_t>(r)];
      const double left_step = 40.0 / s;
      const double right_step = 40.0 / (40 - s);
      PaintIfOnScreen(c, RoundHalfUp(k / left_step), r);
      PaintIfOnScreen(c, static_cast<int16_t>(41 - RoundHalfUp(k / right_step)), r);
    }
    int frequency = 0;
    if (c.Sound()) frequency = 10000 / k + c.RandomBelow(10);
    c.Hold(frequency, 10);
  }
}

void RunWipeInBlinds(WipeCanvas& c) {
  for (int16_t i = 1; i <= 5; ++i) {
    for (int16_t j = 0; j <= 7; ++j) {
      for (int16_t r = 1; r <= kRows; ++r) c.Paint(5 * j + i, r);
      RandomHold(c, 12000, 10, 3, 10);
    }
  }
}

namespace {
WipeKind DrawnEffect(int draw) { return kWipeEffects[static_cast<size_t>(draw)]; }
}  // namespace

WipeKind RandomWipeKind(Console& con) {
  return DrawnEffect(con.RandomBelow(static_cast<int>(kWipeEffects.size())));
}

void RunWipe(WipeCanvas& canvas, WipeKind kind) {
  if (kind == WipeKind::kRandom)
    kind = DrawnEffect(canvas.RandomBelow(static_cast<int>(kWipeEffects.size())));
  switch (kind) {
    case WipeKind::kFromCentre:
      RunWipeFromCentre(canvas);
      break;
    case WipeKind::kAcross:
      RunWipeAcross(canvas);
      break;
    case WipeKind::kDownwards:
      RunWipeDown(canvas);
      break;
    case WipeKind::kToSeams:
      RunWipeToSeams(canvas);
      break;
    case WipeKind::kInBlinds:
      RunWipeInBlinds(canvas);
      break;
    case WipeKind::kRandom:
    default:
      break;  // no such effect: the screen stays as it was
  }
}

void Wipe(Console& con, std::string_view fill, int colour, WipeKind kind, bool sound) {
  ConsoleWipeCanvas canvas(con, fill, colour, sound);
  RunWipe(canvas, kind);
}

void WipeFromCentre(Console& con, std::string_view fill, int colour, bool sound) {
  ConsoleWipeCanvas canvas(con, fill, colour, sound);
  RunWipeFromCentre(canvas);
}

void WipeAcross(Console& con, std::string_view fill, int colour, bool sound) {
  ConsoleWipeCanvas canvas(con, fill, colour, sound);
  RunWipeAcross(canvas);
}

void WipeDown(Console& con, std::string_view fill, int colour, bool sound) {
  ConsoleWipeCanvas canvas(con, fill, colour, sound);
  RunWipeDown(canvas);
}

void WipeToSeams(Console& con, std::string_view fill, int colour, bool sound) {
  ConsoleWipeCanvas canvas(con, fill, colour, sound);
  RunWipeToSeams(canvas);
}

void WipeInBlinds(Console& con, std::string_view fill, int colour, bool sound) {
  ConsoleWipeCanvas canvas(con, fill, colour, sound);
  RunWipeInBlinds(canvas);
}

}  // namespace zq
