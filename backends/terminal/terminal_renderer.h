// The text screen as bytes for a terminal: from what the terminal shows
// (the last frame), the next frame and the terminal's capabilities, the
// escapes and glyphs that change the one into the other. Pure: it writes
// nothing, so it is tested against exact byte strings.
//
// It drives ECMA-48 terminals (cursor addressing ESC [ row ; column H, SGR
// colours) in UTF-8; the session hands any other terminal to curses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "backends/terminal/terminal_mapping.h"
#include "console/text_screen.h"

namespace zq::terminal {

struct TerminalCaps {
  ColourMode mode = ColourMode::kPalette16;
  // SGR parameters that show each PC colour 0-15 as a foreground and as a
  // background ("34", "94", "38;5;63" ...). On an 8-colour terminal a bright
  // foreground is its dark colour in bold (fg_bold), and a bright background
  // (a field of full blocks) is a blank in reverse video with that bold
  // foreground (bg_reverse): terminals show bold's bright colour there, and
  // the blank fills its whole cell, which no block glyph does in every font.
  std::array<std::string, 16> fg, bg;
  std::array<bool, 16> fg_bold{};
  std::array<bool, 16> bg_reverse{};
  std::string bold = "1";     // SGR parameter for bold
  std::string reverse = "7";  // and for reverse video
  std::string clear = "\033[H\033[2J";
  std::string civis = "\033[?25l";  // hide the cursor; empty when it cannot
  std::string cnorm = "\033[?25h";  // show it
  bool backspace = true;            // BS moves the cursor one column left
  // Columns each code page 437 glyph advances the cursor by (its width in
  // the terminal's font, 1 almost always); after any other, the cursor's
  // place is taken as unknown.
  std::array<int8_t, 256> advance{};

  // An xterm-like terminal with the 16 colours of its palette.
  static TerminalCaps Xterm16();
};

inline constexpr std::string_view kTooSmall = "Terminal too small: Zanquilo needs 80 x 25.";

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalCaps caps, int rows = kScreenRows, int columns = kMaxColumns);

  // The terminal's size changed: the next frame is drawn whole, centred
  // anew.
  void Resize(int rows, int columns);
  // What the terminal shows is unknown (back from a suspend): the next
  // frame is drawn whole.
  void Invalidate();

  // The bytes that make the terminal show `screen`. Colours and the cursor
  // are left as the frame needs them: the terminal keeps them between
  // frames (the way back resets them).
  std::string Frame(const TextScreen& screen);
  // The last frame again, whole; empty before the first.
  std::string Redraw();

  ScreenLayout Layout() const;

 private:
  // The terminal's state as our output left it; -1 = unknown.
  struct Pen {
    int row = -1, column = -1;
    int fg = -1, bg = -1;  // PC colours; kDefault = the terminal's own
    int bold = -1;
    int reverse = -1;
    int cursor_shown = -1;
  };
  static constexpr int kDefault = 16;

  ScreenLayout LayoutFor(int width) const;
  void MoveTo(std::string& out, int row, int column);
  void SetColours(std::string& out, const CellLook& look);
  void ResetColours(std::string& out);
  void DrawGlyph(std::string& out, uint8_t ch, int row, int column);
  void TooSmall(std::string& out);

  TerminalCaps caps_;
  int rows_;
  int columns_;
  Pen pen_;
  bool full_ = true;
  bool too_small_shown_ = false;
  std::optional<TextScreen> last_;
  // What each terminal column of the screen's area shows, valid unless full_.
  std::array<std::array<CellLook, kMaxColumns>, kScreenRows> shown_{};
};

}  // namespace zq::terminal
