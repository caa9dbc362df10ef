// The curses path: the same screen as the direct renderer draws, through a
// real curses on a terminal description of its own (newterm on a file), so
// that each case can read both what curses holds for each terminal column
// (glyph, colours, bold, reverse) and the bytes it sent for the frame. Only
// descriptions of ncurses-base (xterm, xterm-256color, vt100), which every
// Debian system has: the palette's 16 colours are xterm-256color's first 16.
#include "backends/terminal/curses_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "backends/terminal/terminal_renderer.h"

// This has to stand before the include: it stops curses.h from defining its calls as macros, which
// would rewrite equal names in the C++ code that follows.
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace zq::terminal {
namespace {

// A curses screen on a terminal described by `term`, writing to a file the
// test reads back. Curses keeps its state in globals: one at a time.
class CursesTerminal {
 public:
  // The order matters: the locale first, then the files, then newterm, which reads the description
  // and writes to out_. For an unknown description newterm gives null, and Ready then tells the
  // test to stop.
  CursesTerminal(const char* term, bool utf8, int rows, int columns) {
    // ncursesw decides at newterm whether it may write UTF-8.
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    // A copy, because the next setlocale call may overwrite the string that was returned.
    locale_ = was != nullptr ? was : "C";
    std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
    char name[] = "/tmp/zq-curses-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    out_ = fdopen(fd, "w+");
    in_ = std::fopen("/dev/null", "r");
    screen_ = newterm(term, out_, in_);
    if (screen_ != nullptr) {
      set_term(screen_);
      // A plain file has no window size to ask for, so the case's size is set by hand, 30 rows by
      // 100 columns for instance.
      resize_term(rows, columns);
    }
  }
  // endwin still writes through out_, and delscreen frees what newterm made, so both run before
  // the files are closed. The locale found at the start goes back last.
  ~CursesTerminal() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    std::remove(path_.c_str());
    std::setlocale(LC_CTYPE, locale_.c_str());
  }
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  bool Ready() const { return screen_ != nullptr && out_ != nullptr; }

  // The bytes curses wrote since the last call.
  std::string Take() {
    // The file is read back by its path through a second stream, which would miss bytes still in
    // out_'s buffer.
    std::fflush(out_);
    std::ifstream file(path_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The offset is capped because substr throws past the end. With 500 bytes taken before and 620
    // in the file now, the last 120 are returned.
    std::string fresh = all.substr(std::min(taken_, all.size()));
    taken_ = all.size();
    return fresh;
  }

 private:
  std::string locale_;
  std::string path_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  size_t taken_ = 0;
};

// What one terminal column holds: its glyph (a code point, or a VT100
// line-drawing letter in the alternate set), its curses colours and
// attributes.
constexpr uint32_t kAlternate = 0x8000'0000;
// The mark is bit 31, above Unicode's last code point 0x10FFFF, so a line-drawing letter cannot
// equal a character: Acs('q') is 0x80000071, a plain 'q' 0x71.
constexpr uint32_t Acs(char letter) { return kAlternate | static_cast<unsigned char>(letter); }
struct Seen {
  uint32_t glyph = ' ';
  int fg = -1, bg = -1;  // -1: the terminal's own
  bool bold = false;
  bool reverse = false;
  bool operator==(const Seen&) const = default;
};
// The tests compare these texts instead of the structs, so that a failure shows both sides
// readably: {'4', 9, 4} gives "U+34 fg 9 bg 4". The glyph is hexadecimal, the colours decimal
// again.
std::string Describe(const Seen& s) {
  std::ostringstream out;
  if ((s.glyph & kAlternate) != 0)
    out << "acs '" << static_cast<char>(s.glyph & 0x7F) << "'";
  else
    out << "U+" << std::hex << s.glyph << std::dec;
  out << " fg " << s.fg << " bg " << s.bg << (s.bold ? " bold" : "")
      << (s.reverse ? " reverse" : "");
  return out.str();
}

// Takes a Seen whose glyph is set and fills in the rest. Pair 0 is the terminal's default, so it
// is not looked up and both colours stay -1; that tells an untouched margin from a cell drawn in
// black.
Seen ColoursOf(Seen seen, attr_t attrs, short pair) {
  short fg = -1, bg = -1;
  if (pair != 0) pair_content(pair, &fg, &bg);
  seen.fg = fg;
  seen.bg = bg;
  seen.bold = (attrs & A_BOLD) != 0;
  seen.reverse = (attrs & A_REVERSE) != 0;
  return seen;
}

// A column of stdscr, 0-based, as the wide-character calls give it.
Seen WideAt(int y, int x) {
  cchar_t cell;
  // This moves stdscr's cursor to the cell it reads, so a test of the cursor's place must ask for
  // that place before reading cells.
  mvwin_wch(stdscr, y, x, &cell);
  wchar_t text[CCHARW_MAX + 1] = {};
  attr_t attrs = 0;
  short pair = 0;
  getcchar(&cell, text, &attrs, &pair, nullptr);
  return ColoursOf(Seen{static_cast<uint32_t>(text[0])}, attrs, pair);
}

// The same through the narrow calls, the line-drawing set as its letters.
Seen NarrowAt(int y, int x) {
  // A chtype packs character, attributes and colour pair into one integer, taken apart here by
  // masks. A line-drawing cell holds its letter plus A_ALTCHARSET, which becomes kAlternate so
  // that the cell equals Acs of the letter.
  const chtype cell = mvwinch(stdscr, y, x);
  uint32_t glyph = static_cast<uint32_t>(cell & A_CHARTEXT);
  if ((cell & A_ALTCHARSET) != 0) glyph |= kAlternate;
  return ColoursOf(Seen{glyph}, static_cast<attr_t>(cell & A_ATTRIBUTES),
                   static_cast<short>(PAIR_NUMBER(static_cast<int>(cell))));
}

// Coordinates here are 1-based, column first, while Column and At are 0-based, row first: text put
// at (10, 5) on 80 columns is read at row 4, column 9. The text is code page 437 bytes and the
// colours are PC numbers.
void Put(TextScreen& s, int column, int row, const std::string& text, int fg, int bg) {
  s.MoveCursor(column, row);
  s.SetForeground(fg);
  s.SetBackground(bg);
  s.WriteText(text);
}

// A 40-column screen, the cursor hidden as the playfield has it.
void Wide(TextScreen& s) {
  s.SetMode(TextMode::k40Columns);
  s.SetCursorVisible(false);
}
// An 80-column one.
void Narrow(TextScreen& s) {
  s.SetMode(TextMode::k80Columns);
  s.SetCursorVisible(false);
}

struct Column {
  int y, x;  // 0-based terminal row and column
  Seen seen;
};

// An empty columns or bytes list checks nothing of its kind. A case that sets its own size has to
// give bytes before it, if only as {}.
struct Case {
  const char* name;
  const char* term;
  // One flag for three things that must agree: the locale newterm sees, the argument of
  // CursesScreen, and whether cells are read by the wide or the narrow calls.
  bool utf8;
  ColourMode mode;
  std::function<void(TextScreen&)> draw;
  std::vector<Column> columns;
  std::vector<std::string> bytes = {};  // found in what the frame wrote, in this order
  int rows = 25, width = 80;            // the terminal's size
};

// What curses holds for a column, read the way the screen was drawn.
Seen At(bool utf8, int y, int x) { return utf8 ? WideAt(y, x) : NarrowAt(y, x); }

std::string Printable(const std::string& bytes) {
  std::string text;
  // Unsigned, because a negative char for byte 0xE2 would be widened and print as FFFFFFE2.
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      text += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// Curses colour numbers: PC colours swap blue and red, so PC blue (1) is
// curses' 4 and PC red (4) curses' 1; bright ones are 8 higher on 16 colours.
constexpr int kBlack = 0, kRed = 1, kBlue = 4, kWhite = 7, kBrightRed = 9, kBrightWhite = 15;

TEST(CursesScreen, TheScreenAsCursesHoldsItAndWritesIt) {
  const std::vector<Case> cases = {
      {"16 colours, 40 columns: a number in light red on blue, its digits side by side",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Wide(s);
         // Text column 20 covers terminal columns 38 and 39, column 21 covers 40 and 41. The 4
         // stands in the right half of its cell and the 2 in the left half of the next, so they
         // touch at 39 and 40. PC 12 is 8 + 4, hence curses 8 + 1 = 9.
         Put(s, 20, 10, "42", 12, 1);
       },
       {{9, 38, {' ', kWhite, kBlue}},
        {9, 39, {'4', kBrightRed, kBlue}},
        {9, 40, {'2', kBrightRed, kBlue}},
        {9, 41, {' ', kWhite, kBlue}}},
       {"42"}},
      {"16 colours, 40 columns: a one-digit number keeps its units digit's column",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Wide(s);
         Put(s, 20, 10, " 7", 14, 1);
       },
       {{9, 38, {' ', kWhite, kBlue}}, {9, 39, {' ', kWhite, kBlue}}, {9, 40, {'7', 11, kBlue}}}},
      {"8 colours: a bright foreground is bold on its dark colour",
       "xterm",
       true,
       ColourMode::kPalette8,
       [](TextScreen& s) {
         Wide(s);
         Put(s, 20, 10, "42", 12, 1);
       },
       {{9, 39, {'4', kRed, kBlue, true}}, {9, 40, {'2', kRed, kBlue, true}}}},
      {"8 colours: a dark foreground is not bold",
       "xterm",
       true,
       ColourMode::kPalette8,
       [](TextScreen& s) {
         Narrow(s);
         Put(s, 10, 5, "L", 7, 0);
       },
       {{4, 9, {'L', kWhite, kBlack}}}},
      {"8 colours: a bright full block is a blank in reverse video of its bold colour",
       "xterm",
       true,
       ColourMode::kPalette8,
       [](TextScreen& s) {
         Narrow(s);
         // With 8 colours a background cannot be bright. Reverse video fills the blank with the
         // foreground instead, and bold makes that foreground the bright one.
         Put(s, 30, 5, "\xDB", 12, 0);
       },
       {{4, 29, {' ', kRed, kBlack, true, true}}}},
      {"16 colours: a full block is a blank on its colour's background",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Narrow(s);
         Put(s, 10, 4, "\xDB", 9, 0);
       },
       {{3, 9, {' ', kWhite, 12}}}},
      {"256 colours: the fixed colours nearest the VGA's",
       "xterm-256color",
       true,
       ColourMode::kFixed256,
       [](TextScreen& s) {
         Wide(s);
         // The pair is checked twice, as curses holds it and as sent, foreground first. 19 lies 3
         // steps up the blue axis of the colour cube that starts at 16.
         Put(s, 20, 10, "42", 13, 1);
       },
       {{9, 39, {'4', 207, 19}}},
       {"\033[38;5;207m", "\033[48;5;19m"}},
      {"24-bit colour asked for on a 256-colour curses: the fixed colours",
       "xterm-256color",
       true,
       ColourMode::kVga,
       [](TextScreen& s) {
         Wide(s);
         Put(s, 20, 10, "42", 14, 1);
       },
       {{9, 39, {'4', 227, 19}}}},
      {"256 colours, the palette asked for: the terminal's own 16",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Wide(s);
         Put(s, 20, 10, "42", 13, 1);
       },
       {{9, 39, {'4', 13, kBlue}}}},
      {"UTF-8, 40 columns: a frame's corner continues with its line, so the frame stays closed",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Wide(s);
         // Text columns 3, 4 and 5 cover terminal columns 4 to 9. The left corner's right half,
         // column 5, must be a line or the frame would show a gap; the right corner's right half,
         // column 9, lies outside the frame and stays blank.
         Put(s, 3, 2, "\xDA\xC4\xBF", 15, 1);
         Put(s, 3, 3, "\xB3", 15, 1);
       },
       {{1, 4, {0x250C, kBrightWhite, kBlue}},
        {1, 5, {0x2500, kBrightWhite, kBlue}},
        {1, 6, {0x2500, kBrightWhite, kBlue}},
        {1, 7, {0x2500, kBrightWhite, kBlue}},
        {1, 8, {0x2510, kBrightWhite, kBlue}},
        {1, 9, {' ', kWhite, kBlue}},
        {2, 4, {0x2502, kBrightWhite, kBlue}},
        {2, 5, {' ', kWhite, kBlue}}},
       {"\xE2\x94\x8C\xE2\x94\x80"}},
      {"UTF-8: double frames and shades as the code page has them",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Narrow(s);
         Put(s, 1, 1, "\xC9\xCD\xBB\xB0\xB1\xB2", 15, 0);
       },
       {{0, 0, {0x2554, kBrightWhite, kBlack}},
        {0, 1, {0x2550, kBrightWhite, kBlack}},
        {0, 2, {0x2557, kBrightWhite, kBlack}},
        {0, 3, {0x2591, kBrightWhite, kBlack}},
        {0, 4, {0x2592, kBrightWhite, kBlack}},
        {0, 5, {0x2593, kBrightWhite, kBlack}}}},
      {"no UTF-8: frames in curses' line-drawing set, single and double alike",
       "xterm-256color",
       false,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Narrow(s);
         // The double corner 0xC9 gives the same letter as the single 0xDA. The bytes expected
         // below also demand that all twelve letters go out in one run, between one switch into
         // the set and one back.
         Put(s, 1, 1, "\xDA\xC4\xBF\xB3\xC9\xCD\xBC\xC5\xC3\xB4\xC2\xC1", 15, 0);
       },
       {{0, 0, {Acs('l'), kBrightWhite, kBlack}},
        {0, 1, {Acs('q'), kBrightWhite, kBlack}},
        {0, 2, {Acs('k'), kBrightWhite, kBlack}},
        {0, 3, {Acs('x'), kBrightWhite, kBlack}},
        {0, 4, {Acs('l'), kBrightWhite, kBlack}},
        {0, 5, {Acs('q'), kBrightWhite, kBlack}},
        {0, 6, {Acs('j'), kBrightWhite, kBlack}},
        {0, 7, {Acs('n'), kBrightWhite, kBlack}},
        {0, 8, {Acs('t'), kBrightWhite, kBlack}},
        {0, 9, {Acs('u'), kBrightWhite, kBlack}},
        {0, 10, {Acs('w'), kBrightWhite, kBlack}},
        {0, 11, {Acs('v'), kBrightWhite, kBlack}}},
       {"\033(0", "lqkxlqjntuwv", "\033(B"}},
      {"no UTF-8, 40 columns: the corner's line fills the cell's right column",
       "xterm-256color",
       false,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Wide(s);
         Put(s, 3, 2, "\xC9\xCD", 15, 1);
       },
       {{1, 4, {Acs('l'), kBrightWhite, kBlue}},
        {1, 5, {Acs('q'), kBrightWhite, kBlue}},
        {1, 6, {Acs('q'), kBrightWhite, kBlue}},
        {1, 7, {Acs('q'), kBrightWhite, kBlue}}}},
      {"no UTF-8: shades as the checker board, the degree sign, other glyphs as '?'",
       "xterm-256color",
       false,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Narrow(s);
         // The z also ends the hex escape before it: a letter from a to f would be read as part of
         // \xE1.
         Put(s, 1, 1, "\xB1\xF8\xE1z", 15, 0);
       },
       {{0, 0, {Acs('a'), kBrightWhite, kBlack}},
        {0, 1, {Acs('f'), kBrightWhite, kBlack}},
        {0, 2, {'?', kBrightWhite, kBlack}},
        {0, 3, {'z', kBrightWhite, kBlack}}}},
      {"a VT100: the line-drawing set shifted in and out",
       "vt100",
       false,
       ColourMode::kPalette8,
       [](TextScreen& s) {
         Narrow(s);
         Put(s, 1, 1, "\xC4x", 7, 0);
       },
       {},
       {"\016q\017x"}},
      {"centred in a larger terminal",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Narrow(s);
         // The margins are (30 - 25) / 2 = 2 rows and (100 - 80) / 2 = 10 columns, so the first
         // cell lands at row 2, column 10, and its neighbours above and to the left keep the
         // terminal's own colours.
         Put(s, 1, 1, "Z", 10, 1);
       },
       {{2, 10, {'Z', 10, kBlue}}, {2, 9, {' ', -1, -1}}, {1, 10, {' ', -1, -1}}},
       {},
       30,
       100},
      {"too small: the message alone",
       "xterm-256color",
       true,
       ColourMode::kPalette16,
       [](TextScreen& s) {
         Narrow(s);
         // 24 rows are one short of the 25 needed, so the Z must not show.
         Put(s, 1, 1, "Z", 10, 1);
       },
       {{0, 0, {'T', -1, -1}}, {0, 1, {'e', -1, -1}}, {1, 0, {' ', -1, -1}}},
       {std::string(kTooSmall)},
       24,
       80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the CursesScreen, so that curses is running when that is built and ends only
    // after it is destroyed.
    CursesTerminal terminal(c.term, c.utf8, c.rows, c.width);
    ASSERT_TRUE(terminal.Ready()) << "no terminal description " << c.term;
    // The number comes from the description newterm has just loaded; tigetnum gives -1 where there
    // is none, as for a vt100.
    CursesScreen screen(c.utf8, tigetnum("colors"), c.mode);
    terminal.Take();  // curses' own start
    TextScreen text;
    c.draw(text);
    screen.Frame(text);
    const std::string bytes = terminal.Take();
    for (const Column& column : c.columns) {
      EXPECT_EQ(Describe(At(c.utf8, column.y, column.x)), Describe(column.seen))
          << "row " << column.y << ", column " << column.x;
    }
    // The search goes on behind the last part found, which is what enforces the order. A part that
    // is missing leaves the position alone, so the later ones are still looked for.
    size_t from = 0;
    for (const std::string& part : c.bytes) {
      const size_t at = bytes.find(part, from);
      EXPECT_NE(at, std::string::npos)
          << Printable(part) << " not in " << Printable(bytes) << " after byte " << from;
      if (at != std::string::npos) from = at + part.size();
    }
  }
}

TEST(CursesScreen, TheCursorStandsOnItsCellInEitherWidth) {
  struct CursorCase {
    TextMode mode;
    int column, row;
    int y, x;  // where curses leaves its cursor
  };
  // The terminal is exactly 25 by 80, so there are no margins. On 40 columns the cursor takes the
  // left half of its cell: column 5 gives 2 * (5 - 1) = 8, column 40 gives 78.
  for (const CursorCase& c :
       {CursorCase{TextMode::k80Columns, 7, 3, 2, 6}, CursorCase{TextMode::k40Columns, 5, 3, 2, 8},
        CursorCase{TextMode::k40Columns, 40, 25, 24, 78}}) {
    SCOPED_TRACE(::testing::Message() << (c.mode == TextMode::k40Columns ? 40 : 80)
                                      << " columns, at " << c.column << "," << c.row);
    CursesTerminal terminal("xterm-256color", true, 25, 80);
    ASSERT_TRUE(terminal.Ready());
    CursesScreen screen(true, 256, ColourMode::kPalette16);
    TextScreen text;
    text.SetMode(c.mode);
    text.MoveCursor(c.column, c.row);
    text.SetCursorVisible(true);
    screen.Frame(text);
    EXPECT_EQ(getcury(stdscr), c.y);
    EXPECT_EQ(getcurx(stdscr), c.x);
    EXPECT_NE(terminal.Take().find("\033[?25h"), std::string::npos) << "the cursor shown";
  }
}

TEST(CursesScreen, ChangesAloneAreSentAndAResizeRedrawsTheWhole) {
  CursesTerminal terminal("xterm-256color", true, 24, 80);
  ASSERT_TRUE(terminal.Ready());
  CursesScreen screen(true, 256, ColourMode::kPalette16);
  TextScreen text;
  Narrow(text);
  Put(text, 10, 5, "Level", 15, 0);
  screen.Frame(text);
  EXPECT_FALSE(screen.Layout().shown);
  const std::string too_small = terminal.Take();
  EXPECT_EQ(too_small.find("Level"), std::string::npos) << "drawn while too small";

  // No Frame call follows before the bytes are read, so Resize itself must draw the text of the
  // last Frame.
  screen.Resize(25, 80);
  EXPECT_TRUE(screen.Layout().shown);
  EXPECT_NE(terminal.Take().find("Level"), std::string::npos) << "not drawn after the resize";
  EXPECT_EQ(WideAt(4, 9).glyph, static_cast<uint32_t>('L'));
  EXPECT_EQ(WideAt(0, 0).glyph, static_cast<uint32_t>(' ')) << "the message left behind";

  // One letter changed: that letter goes out, the rest of the row does not.
  Put(text, 10, 5, "B", 15, 0);
  screen.Frame(text);
  const std::string change = terminal.Take();
  EXPECT_NE(change.find('B'), std::string::npos) << Printable(change);
  EXPECT_EQ(change.find("evel"), std::string::npos) << Printable(change);
  // Nothing changed: nothing but, at most, the cursor's place.
  screen.Frame(text);
  EXPECT_EQ(terminal.Take().find("Bevel"), std::string::npos);
  // A redraw sends the whole screen again.
  screen.Redraw();
  EXPECT_NE(terminal.Take().find("Bevel"), std::string::npos);
}

}  // namespace
}  // namespace zq::terminal
