// The contrast (WCAG) of the playfield's pairs in each way a terminal can
// show them, against the VGA's own: the fixed colours of a 256-colour
// terminal as the game picks them, and the 16-colour palette (and 8 with
// bold and reverse video, which xterm shows in the same bright colours)
// under xterm's default palette and under a light theme (Solarized light).
// Not a test: it prints a table.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "backends/terminal/fixed_colours.h"
#include "backends/terminal/terminal_mapping.h"
#include "console/vga_palette.h"

namespace {

using zq::kVgaPalette;
using zq::terminal::ContrastRatio;
using zq::terminal::FixedColourRgb;

constexpr std::array<uint32_t, 16> kXtermDefault = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr std::array<uint32_t, 16> kSolarizedLight = {
    0x073642, 0xDC322F, 0x859900, 0xB58900, 0x268BD2, 0xD33682, 0x2AA198, 0xEEE8D5,
    0x002B36, 0xCB4B16, 0x586E75, 0x657B83, 0x839496, 0x6C71C4, 0x93A1A1, 0xFDF6E3};

struct Pair {
  const char* what;
  int a, b;
};
constexpr Pair kPairs[] = {{"numbers: yellow on blue", 14, 1},
                           {"frames: white on blue", 15, 1},
                           {"goal view: light cyan on blue", 11, 1},
                           {"hint at dark grey on blue", 8, 1},
                           {"field (light blue) beside the board", 9, 1},
                           {"shadow (black) beside the field", 0, 9}};

}  // namespace

int main() {
  const std::array<uint8_t, 16> fixed = zq::terminal::kFixedColoursForPc;
  auto palette = [](const std::array<uint32_t, 16>& theme, int pc) {
    return theme[static_cast<size_t>(zq::terminal::MapPcColour(pc, 16).colour)];
  };
  std::printf(
      "| pair | VGA (window, 24-bit) | 256: fixed colours | 16 or 8: xterm's palette | "
      "16 or 8: Solarized light |\n|---|---|---|---|---|\n");
  for (const Pair& p : kPairs) {
    const double vga =
        ContrastRatio(kVgaPalette[static_cast<size_t>(p.a)], kVgaPalette[static_cast<size_t>(p.b)]);
    const double shown[] = {
        ContrastRatio(FixedColourRgb(fixed[static_cast<size_t>(p.a)]),
                      FixedColourRgb(fixed[static_cast<size_t>(p.b)])),
        ContrastRatio(palette(kXtermDefault, p.a), palette(kXtermDefault, p.b)),
        ContrastRatio(palette(kSolarizedLight, p.a), palette(kSolarizedLight, p.b))};
    std::string row = std::string("| ") + p.what + " | ";
    char cell[64];
    std::snprintf(cell, sizeof cell, "%.2f", vga);
    row += cell;
    for (double c : shown) {
      std::snprintf(cell, sizeof cell, " | %.2f (%+.0f %%)", c, 100 * (c / vga - 1));
      row += cell;
    }
    std::printf("%s |\n", row.c_str());
  }
  std::printf("\nfixed colours:");
  for (uint8_t i : fixed) std::printf(" %d", i);
  std::printf("\n");
}
