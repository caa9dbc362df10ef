// The colours of a 256-colour terminal that no theme changes (16 to 255:
// the 6 x 6 x 6 cube and the grey ramp, xterm's values), and the choice of
// one of them for each of the 16 PC colours, so that a terminal without
// 24-bit colour still shows the game as the VGA does, whatever its theme.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zq::terminal {

// The 0xRRGGBB value of colour 16 to 255.
uint32_t FixedColourRgb(int index);

// WCAG's relative luminance of an sRGB colour (0 black to 1 white), and the
// contrast ratio of two colours (1 to 21).
double RelativeLuminance(uint32_t rgb);
double ContrastRatio(uint32_t a, uint32_t b);

// Two PC colours the game shows against each other: a glyph's colour on its
// background, or two fields that meet.
struct ColourPair {
  uint8_t a, b;
};
// The pairs the choice keeps: every colour on the backgrounds the game
// writes text on (0 to 7 but brown), and the playfield's field colours (6,
// 8 to 14) beside the board (blue) and its shadow (black).
std::span<const ColourPair> KeptPairs();

// The fixed colour for each PC colour, as SearchFixedColoursForPc finds
// it. Its result depends on constants only, so it is kept here, not
// searched again at every start (the search took most of the start); a
// test holds the two together.
inline constexpr std::array<uint8_t, 16> kFixedColoursForPc = {232, 19, 34, 37, 124, 127, 130, 145,
                                                               240, 63, 83, 87, 203, 207, 227, 231};

// The search: the nearest in CIELAB, then changed where a kept pair's
// contrast would differ from the VGA's by more than a little (under 10 %),
// nearest first.
std::array<uint8_t, 16> SearchFixedColoursForPc();

}  // namespace zq::terminal
