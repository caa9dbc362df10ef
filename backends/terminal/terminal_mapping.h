// The pure parts of the terminal back end that both ways of drawing share:
// PC colours to terminal colours, how a 40-column cell fills two terminal
// columns, and how a cell looks on a terminal. Kept free of curses state so
// they can be tested as tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/backend.h"
#include "console/text_screen.h"

namespace zq::terminal {

// PC colour 0-15 as curses shows it. PC colours put blue in bit 0, curses
// puts red there, so bits 0 and 2 swap; bit 3 (bright) becomes colours 8-15
// on a terminal with 16 colours, else A_BOLD on the dark colour.
struct CursesColour {
  int colour = 0;     // curses colour number
  bool bold = false;  // bright foreground on an 8-colour terminal
  bool operator==(const CursesColour&) const = default;
};
CursesColour MapPcColour(int pc_colour, int terminal_colours);

// One terminal column's content: a code page 437 glyph and its PC attribute.
struct TermCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const TermCell&) const = default;
};

// A 40-column row shown in 80 terminal columns, so the board keeps the shape
// of the PC's double-width characters:
//  - a glyph sits in the left column of its cell, a space in the right one;
//  - a line-drawing glyph with an arm to the right (─ ┌ ┬ ├ ┼ └ ┴, their
//    double and mixed forms) continues with its horizontal line (─ or ═), so
//    frames stay closed;
//  - full, upper and lower blocks and the shades repeat; the left and right
//    half blocks fill the half of the pair they cover;
//  - a run of digits is one number: its digits stand side by side, the last
//    one in the left column of its own cell, so " 7" and "42" both keep their
//    units digit in the same terminal column (" 7" -> "  7 ", "42" -> " 42 ").
//    The columns of the run the digits leave free are spaces in the colours
//    of the cell they belong to.
// `out` must hold twice as many cells as `row`.
void MapWideRow(std::span<const Cell> row, std::span<TermCell> out);

// The pair of terminal glyphs one 40-column cell becomes on its own (no digit
// run around it): the rules above for a single cell.
std::array<uint8_t, 2> WideGlyphs(uint8_t ch);

// Where the text screen lies in the terminal, 0-based terminal columns and
// rows; `wide` when each text cell takes two columns (40-column screens).
struct ScreenLayout {
  int top = 0;
  int left = 0;
  int width = 80;
  bool wide = false;
  bool shown = false;  // false while the terminal is too small
};

// The colours a terminal is drawn with: 8 (bright foregrounds as bold on the
// dark colour) or 16 from its own palette, which the user's theme may have
// changed; the fixed colours 16-255 of a 256-colour terminal nearest the
// VGA's; or the VGA's 16 colours as 24-bit values.
enum class ColourMode { kPalette8, kPalette16, kFixed256, kVga };

// What says which colours to use: ZANQUILO_COLOURS (vga, 256 or 16; null when
// unset), COLORTERM (truecolor or 24bit: 24-bit colour), terminfo's RGB or Tc
// capability (24-bit colour, as ncurses' -direct entries have it) and its
// number of colours.
struct ColourSources {
  const char* setting = nullptr;
  const char* colorterm = nullptr;
  bool rgb = false;
  int colours = 0;
};
// The user's setting first; then 24-bit colour where the terminal takes it,
// the fixed colours on 256, the palette on 16 colours or fewer.
ColourMode ChooseColourMode(const ColourSources& sources);

// One terminal column as it is to look: a code page 437 glyph, and PC
// colours (foreground 0-15, background 0-15). A blank shows only its
// background, so its foreground is kNoForeground: changing the foreground of
// a blank needs no output, and two blanks of one background look the same.
inline constexpr uint8_t kNoForeground = 0xFF;
struct CellLook {
  uint8_t ch = ' ';
  uint8_t fg = kNoForeground;
  uint8_t bg = 0;
  bool operator==(const CellLook&) const = default;
};
// The look of a terminal column: blanks (space, NUL, 0xFF) as above; a full
// block as a blank on a background of its colour, so that fields of blocks
// show no seams between them and no stripe of the terminal's own background
// where its font's block is shorter than the line (a bright background on an
// 8-colour terminal is the renderer's to show, in reverse video).
CellLook LookOf(TermCell cell);

// Why the terminal could not be taken over: what setupterm (and, once it
// loaded the description, newterm) reported. `result` is setupterm's
// status (1 found, 0 not found, -1 no terminfo database), `error_number`
// the errno the failed call left.
struct SetupFailure {
  std::string term;     // TERM, empty when unset
  bool loaded = false;  // setupterm succeeded, newterm failed
  int result = 0;
  int error_number = 0;
};
// The one line the program prints for it, naming what failed.
std::string DescribeSetupFailure(const SetupFailure& failure);

}  // namespace zq::terminal
