/*
 * Draws the game's text screen through curses, centred in the terminal. The constructor, which
 * needs curses already running, turns the 16 PC colours into curses colour numbers plus a bold
 * flag. Each frame is kept in last_ and then goes through Draw, which turns every cell into
 * attributes, a colour pair from Pair and a glyph. Resize and Redraw paint that kept frame again.
 */
#include "backends/terminal/curses_screen.h"

#include <algorithm>
#include <span>

// Must come before curses.h: without it curses defines macros with common names such as move and
// erase, which would rewrite C++ code using the same names.
#define NCURSES_NOMACROS 1
#include <curses.h>

#include "backends/terminal/fixed_colours.h"
#include "console/cp437.h"

namespace zq::terminal {

namespace {

// Without a UTF-8 locale ncursesw cannot show the code page's glyphs; curses'
// own line-drawing set stands in for the frames and blocks, ASCII for the
// rest of the printable range.
chtype AcsFor(uint8_t ch) {
  // Single, double and mixed frames share one glyph per shape, so 0xB3 and 0xBA both give a plain
  // vertical line. The ACS_ values are filled in when curses starts, so they cannot sit in a
  // constant table.
  switch (ch) {
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
      return ACS_PLUS;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return ACS_BLOCK;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0xF8:
      return ACS_DEGREE;
    case 0xF1:
      return ACS_PLMINUS;
    case 0xFE:
      return ACS_BULLET;
    default:
      // Control codes must not reach curses, which would act on them or expand them: NUL becomes a
      // blank, the rest a question mark.
      if (ch >= 0x20 && ch < 0x7F) return ch;
      return ch == 0 ? ' ' : '?';
  }
}

}  // namespace

CursesScreen::CursesScreen(bool utf8, int colours, ColourMode mode) : utf8_(utf8) {
  const bool fixed = colours >= 256 && (mode == ColourMode::kFixed256 || mode == ColourMode::kVga);
  const std::array<uint8_t, 16> fixed_colours =
      fixed ? kFixedColoursForPc : std::array<uint8_t, 16>{};
  for (size_t pc = 0; pc < 16; ++pc) {
    const CursesColour colour = MapPcColour(static_cast<int>(pc), colours >= 16 ? 16 : 8);
    colour_[pc] = static_cast<short>(fixed ? fixed_colours[pc] : colour.colour);
    // Fixed colours carry their own brightness, so bold is left to the palette.
    bright_[pc] = !fixed && colour.bold;
  }
  start_color();  // the terminal's own palette: no init_color
  // Pair 0 stays the terminal's own colours: the margin around the screen
  // and the too-small message keep them.
  use_default_colors();
  leaveok(stdscr, FALSE);
  erase();
}

short CursesScreen::Pair(int fg, int bg) {
  // A reference, so a new pair lands in the cache. Numbers start at 1, which lets 0 mean both
  // "none yet" and the terminal's own colours.
  short& pair = pairs_[static_cast<size_t>(fg)][static_cast<size_t>(bg)];
  if (pair != 0) return pair;
  if (next_pair_ < COLOR_PAIRS &&
      init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
    pair = next_pair_++;
    return pair;
  }
  // Out of pairs: the right background matters more than the foreground.
  for (const auto& row : pairs_)
    if (row[static_cast<size_t>(bg)] != 0) return row[static_cast<size_t>(bg)];
  return 0;
}

ScreenLayout CursesScreen::Layout() const {
  ScreenLayout layout;
  layout.top = (LINES - kScreenRows) / 2;
  layout.left = (COLS - kMaxColumns) / 2;
  layout.width = last_.Width();
  layout.wide = layout.width == 40;
  layout.shown = LINES >= kScreenRows && COLS >= kMaxColumns;
  return layout;
}

void CursesScreen::Frame(const TextScreen& screen) {
  // Layout reads the width from last_, so the copy has to precede Draw.
  last_ = screen;
  have_screen_ = true;
  Draw(screen, false);
}

void CursesScreen::Resize(int rows, int columns) {
  // Updates LINES and COLS, from which Draw works out the layout.
  resize_term(rows, columns);
  Redraw();
}

void CursesScreen::Redraw() {
  // -1 equals neither cursor state, so the next Draw sets the cursor again.
  cursor_shown_ = -1;
  // The next refresh then repaints everything instead of trusting what curses believes is on the
  // terminal.
  clearok(curscr, TRUE);
  if (have_screen_) Draw(last_, true);
}

void CursesScreen::Draw(const TextScreen& screen, bool full) {
  const ScreenLayout layout = Layout();
  if (!layout.shown) {
    if (!too_small_ || full) {
      too_small_ = true;
      curs_set(0);
      cursor_shown_ = 0;
      erase();
      mvaddnstr(0, 0, kTooSmall.data(), std::min<int>(COLS, static_cast<int>(kTooSmall.size())));
      refresh();
    }
    return;
  }
  // Plain frames need no erase, as they overwrite every cell; after the message or a resize, old
  // text may lie in the margin.
  if (too_small_ || full) erase();
  too_small_ = false;
  // curses compares with what the terminal shows and sends only the changes.
  std::array<TermCell, kMaxColumns> columns;
  const size_t width = static_cast<size_t>(screen.Width());
  for (int r = 1; r <= kScreenRows; ++r) {
    const Cell* cells = &screen.At(1, r);
    if (layout.wide) {
      MapWideRow(std::span<const Cell>(cells, width), columns);
    } else {
      for (size_t c = 0; c < width; ++c) columns[c] = TermCell{cells[c].ch, cells[c].attr};
    }
    for (size_t c = 0; c < kMaxColumns; ++c) {
      const CellLook look = LookOf(columns[c]);
      attr_t attrs = A_NORMAL;
      short pair = 0;
      if (look.fg == kNoForeground && bright_[look.bg]) {
        // A bright background on 8 colours: reverse video of its bold colour.
        attrs |= A_REVERSE | A_BOLD;
        pair = Pair(colour_[look.bg], colour_[0]);
      } else {
        const size_t fg = look.fg == kNoForeground ? 7 : look.fg;
        if (bright_[fg]) attrs |= A_BOLD;
        pair = Pair(colour_[fg], colour_[look.bg]);
      }
      const int y = layout.top + r - 1;
      const int x = layout.left + static_cast<int>(c);
      if (utf8_) {
        const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(look.ch)), L'\0'};
        cchar_t glyph;
        setcchar(&glyph, text, attrs, pair, nullptr);
        mvadd_wch(y, x, &glyph);
      } else {
        // The attributes are set back after the cell so that the too-small message is not drawn in
        // the last cell's colours.
        attr_set(attrs, pair, nullptr);
        mvaddch(y, x, AcsFor(look.ch));
        attr_set(A_NORMAL, 0, nullptr);
      }
    }
  }
  const int visible = screen.CursorVisible() ? 1 : 0;
  if (visible != cursor_shown_) {
    curs_set(visible);
    cursor_shown_ = visible;
  }
  // Writing cells moves curses' cursor, so this comes after them. In the wide layout column 5
  // lands 8 columns right of the margin.
  if (visible)
    move(layout.top + screen.CursorRow() - 1,
         layout.left + (screen.CursorColumn() - 1) * (layout.wide ? 2 : 1));
  refresh();
}

}  // namespace zq::terminal
