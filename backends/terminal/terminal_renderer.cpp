#include "backends/terminal/terminal_renderer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>

#include "console/cp437.h"

namespace zq::terminal {

namespace {

void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// ESC [ n <final>, the count left out when it is 1.
void AppendRelative(std::string& out, int n, char final) {
  out += "\033[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}

size_t Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// The length of ESC [ n <final>.
size_t RelativeLength(int n) { return 3 + (n != 1 ? Digits(n) : 0); }

}  // namespace

TerminalCaps TerminalCaps::Xterm16() {
  TerminalCaps caps;
  for (int pc = 0; pc < 16; ++pc) {
    const int colour = MapPcColour(pc, 16).colour;
    caps.fg[static_cast<size_t>(pc)] = std::to_string(colour < 8 ? 30 + colour : 90 + colour - 8);
    caps.bg[static_cast<size_t>(pc)] = std::to_string(colour < 8 ? 40 + colour : 100 + colour - 8);
  }
  caps.advance.fill(1);
  return caps;
}

TerminalRenderer::TerminalRenderer(TerminalCaps caps, int rows, int columns)
    : caps_(std::move(caps)), rows_(rows), columns_(columns) {}

void TerminalRenderer::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  full_ = true;
  too_small_shown_ = false;
  pen_ = Pen{};
}

ScreenLayout TerminalRenderer::Layout() const {
  return LayoutFor(last_ ? last_->Width() : kMaxColumns);
}

ScreenLayout TerminalRenderer::LayoutFor(int width) const {
  ScreenLayout layout;
  layout.top = (rows_ - kScreenRows) / 2;
  layout.left = (columns_ - kMaxColumns) / 2;
  layout.width = width;
  layout.wide = width == 40;
  layout.shown = rows_ >= kScreenRows && columns_ >= kMaxColumns;
  return layout;
}

void TerminalRenderer::MoveTo(std::string& out, int row, int column) {
  if (pen_.row == row && pen_.column == column) return;
  // ESC [ row ; column H, or ESC [ row H in the first column; or, from where
  // the cursor is, rows up or down, then back (by backspaces or ESC [ n D)
  // or forward, when that is shorter.
  const size_t absolute = 3 + Digits(row + 1) + (column > 0 ? 1 + Digits(column + 1) : 0);
  size_t relative = absolute + 1;
  bool backspaces = false;
  if (pen_.row >= 0 && pen_.column >= 0) {
    relative = 0;
    if (row != pen_.row) relative += RelativeLength(std::abs(row - pen_.row));
    if (column < pen_.column) {
      const int n = pen_.column - column;
      backspaces = caps_.backspace && static_cast<size_t>(n) <= RelativeLength(n);
      relative += backspaces ? static_cast<size_t>(n) : RelativeLength(n);
    } else if (column > pen_.column) {
      relative += RelativeLength(column - pen_.column);
    }
  }
  if (relative < absolute) {
    if (row < pen_.row) AppendRelative(out, pen_.row - row, 'A');
    if (row > pen_.row) AppendRelative(out, row - pen_.row, 'B');
    if (column < pen_.column) {
      if (backspaces)
        out.append(static_cast<size_t>(pen_.column - column), '\b');
      else
        AppendRelative(out, pen_.column - column, 'D');
    }
    if (column > pen_.column) AppendRelative(out, column - pen_.column, 'C');
  } else {
    out += "\033[";
    AppendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      AppendNumber(out, column + 1);
    }
    out += 'H';
  }
  pen_.row = row;
  pen_.column = column;
}

void TerminalRenderer::SetColours(std::string& out, const CellLook& look) {
  const bool blank = look.fg == kNoForeground;
  // A blank on a background the terminal shows only in reverse video: its
  // foreground is the background's colour, the background does not matter.
  const bool reversed = blank && caps_.bg_reverse[look.bg];
  const int fg = reversed ? look.bg : blank ? -1 : look.fg;
  const int want_bold = fg < 0 ? pen_.bold : (caps_.fg_bold[static_cast<size_t>(fg)] ? 1 : 0);
  std::string params;
  auto add = [&params](std::string_view p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  if (pen_.fg < 0 || pen_.bg < 0 || pen_.bold < 0 || pen_.reverse < 0) {
    add("0");
    pen_.fg = pen_.bg = kDefault;
    pen_.bold = pen_.reverse = 0;
  }
  if (want_bold == 1 && pen_.bold != 1 && !caps_.bold.empty()) {
    add(caps_.bold);
    pen_.bold = 1;
  } else if (want_bold == 0 && pen_.bold == 1) {
    add("22");
    pen_.bold = 0;
  }
  if (reversed && pen_.reverse != 1) {
    add(caps_.reverse);
    pen_.reverse = 1;
  } else if (!reversed && pen_.reverse == 1) {
    add("27");
    pen_.reverse = 0;
  }
  // Two PC colours may be one terminal colour (a bright one and its dark one
  // with 8 colours, told apart by bold).
  if (fg >= 0 && (pen_.fg == kDefault ||
                  caps_.fg[static_cast<size_t>(pen_.fg)] != caps_.fg[static_cast<size_t>(fg)])) {
    add(caps_.fg[static_cast<size_t>(fg)]);
    pen_.fg = fg;
  }
  if (!reversed && pen_.bg != look.bg) {
    add(caps_.bg[look.bg]);
    pen_.bg = look.bg;
  }
  if (!params.empty()) out += "\033[" + params + "m";
}

// Back to the terminal's own colours, which no cell has.
void TerminalRenderer::ResetColours(std::string& out) {
  if (pen_.fg != kDefault || pen_.bg != kDefault || pen_.bold != 0 || pen_.reverse != 0) {
    out += "\033[0m";
    pen_.fg = pen_.bg = kDefault;
    pen_.bold = pen_.reverse = 0;
  }
}

void TerminalRenderer::DrawGlyph(std::string& out, uint8_t ch, int row, int column) {
  AppendUtf8(out, Cp437ToUnicode(ch));
  // In the last column the cursor waits to wrap; a glyph of unusual width
  // leaves it where we cannot be sure of it.
  if (caps_.advance[ch] == 1 && column + 1 < columns_) {
    pen_.row = row;
    pen_.column = column + 1;
  } else {
    pen_.row = pen_.column = -1;
  }
}

void TerminalRenderer::TooSmall(std::string& out) {
  if (pen_.cursor_shown != 0 && !caps_.civis.empty()) {
    out += caps_.civis;
    pen_.cursor_shown = 0;
  }
  ResetColours(out);
  out += caps_.clear;
  out.append(kTooSmall.substr(0, static_cast<size_t>(std::max(columns_, 0))));
  pen_.row = pen_.column = -1;
}

namespace {
bool IsDigitCell(const Cell& cell) { return cell.ch >= '0' && cell.ch <= '9'; }
}  // namespace

std::string TerminalRenderer::Frame(const TextScreen& screen) {
  std::string out;
  const bool same_width = last_ && last_->Width() == screen.Width();
  const ScreenLayout layout = LayoutFor(screen.Width());
  if (!layout.shown) {
    if (!too_small_shown_) TooSmall(out);
    too_small_shown_ = true;
    full_ = true;  // drawn whole once the terminal is large enough
    last_ = screen;
    return out;
  }
  const bool visible = screen.CursorVisible();
  // Drawn with the cursor hidden, where it is to be hidden.
  if (!visible && pen_.cursor_shown != 0 && !caps_.civis.empty()) {
    out += caps_.civis;
    pen_.cursor_shown = 0;
  }
  if (full_) {
    // Cleared in the terminal's own colours.
    ResetColours(out);
    out += caps_.clear;
    pen_.row = pen_.column = -1;
  }
  const size_t width = static_cast<size_t>(screen.Width());
  std::array<TermCell, kMaxColumns> columns;
  uint32_t changed = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    const Cell* cells = &screen.At(1, r);
    // Most frames change a cell or two: rows as they were need no work.
    if (!full_ && same_width && std::memcmp(cells, &last_->At(1, r), width * sizeof(Cell)) == 0)
      continue;
    changed |= 1u << (r - 1);
    // Of a row drawn before, only the cells from the first that differs to
    // the last (widened to the digits next to them: a number's digits are
    // placed together) can look different.
    size_t low = 0;
    size_t high = width - 1;
    size_t first_column = 0;
    size_t end_column = kMaxColumns;
    if (!full_ && same_width) {
      const Cell* before = &last_->At(1, r);
      while (cells[low] == before[low]) ++low;
      while (cells[high] == before[high]) --high;
      if (layout.wide) {
        while (low > 0 && IsDigitCell(cells[low - 1])) --low;
        while (high + 1 < width && IsDigitCell(cells[high + 1])) ++high;
      }
      first_column = layout.wide ? 2 * low : low;
      end_column = layout.wide ? 2 * (high + 1) : high + 1;
    }
    if (layout.wide) {
      MapWideRow(std::span<const Cell>(cells + low, high - low + 1),
                 std::span<TermCell>(columns.data() + 2 * low, 2 * (high - low + 1)));
    } else {
      for (size_t c = low; c <= high; ++c) columns[c] = TermCell{cells[c].ch, cells[c].attr};
    }
    auto& shown = shown_[static_cast<size_t>(r - 1)];
    const int row = layout.top + r - 1;
    for (size_t c = first_column; c < end_column; ++c) {
      const CellLook look = LookOf(columns[c]);
      if (!full_ && shown[c] == look) continue;
      shown[c] = look;
      const int column = layout.left + static_cast<int>(c);
      MoveTo(out, row, column);
      SetColours(out, look);
      DrawGlyph(out, look.ch, row, column);
    }
  }
  // The screen as shown: only the rows that changed are copied (a blink
  // step touches one row of the 4 KB).
  if (!full_ && same_width)
    last_->CopyRowsFrom(screen, changed);
  else
    last_ = screen;
  full_ = false;
  too_small_shown_ = false;
  if (visible) {
    const int column = layout.left + (screen.CursorColumn() - 1) * (layout.wide ? 2 : 1);
    MoveTo(out, layout.top + screen.CursorRow() - 1, column);
    if (pen_.cursor_shown != 1) {
      out += caps_.cnorm;
      pen_.cursor_shown = 1;
    }
  }
  return out;
}

std::string TerminalRenderer::Redraw() {
  if (!last_) return {};
  full_ = true;
  const TextScreen screen = *last_;
  return Frame(screen);
}

}  // namespace zq::terminal
