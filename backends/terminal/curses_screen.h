// The text screen drawn through curses, for the terminals the direct path
// cannot drive: no UTF-8 locale (curses' line-drawing set stands in for the
// frames and blocks), delays the terminal needs (padding), cursor addressing
// or colours in other forms than ECMA-48's. The same cells and looks as the
// direct path (terminal_mapping.h); curses works out the bytes.
#pragma once

#include <array>
#include <cstdint>

#include "backends/terminal/terminal_mapping.h"
#include "backends/terminal/terminal_renderer.h"
#include "console/text_screen.h"

namespace zq::terminal {

class CursesScreen {
 public:
  // curses is running (TerminalSession::StartCurses); `colours` is the
  // terminal's number of colours. Curses draws with the terminal's numbered
  // colours: the fixed ones where `mode` asks for them or for 24-bit colour
  // and the terminal has 256, else its palette.
  CursesScreen(bool utf8, int colours, ColourMode mode);

  void Frame(const TextScreen& screen);
  // The terminal was resized to rows x columns, or its content is unknown:
  // the last frame again, whole.
  void Resize(int rows, int columns);
  void Redraw();
  ScreenLayout Layout() const;

 private:
  void Draw(const TextScreen& screen, bool full);
  short Pair(int fg, int bg);

  bool utf8_;
  // Each PC colour as curses' colour number; bold for a bright foreground,
  // reverse video for a bright background on 8 colours.
  std::array<short, 16> colour_{};
  std::array<bool, 16> bright_{};
  bool have_screen_ = false;
  TextScreen last_;
  bool too_small_ = false;
  int cursor_shown_ = -1;
  // Colour pairs, allocated as needed: pairs_[fg][bg] by colour number (0 =
  // none yet).
  std::array<std::array<short, 256>, 256> pairs_{};
  short next_pair_ = 1;
};

}  // namespace zq::terminal
