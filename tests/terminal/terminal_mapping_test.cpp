// The terminal back end's pure mappings: colours, the 40-column cell in two
// terminal columns, the look of a cell, the set-up failures.
#include "backends/terminal/terminal_mapping.h"

#include <gtest/gtest.h>

// Must stand before curses.h: it keeps ncurses from defining macros over its functions, whose
// short names could clash with C++ code that follows.
#define NCURSES_NOMACROS 1
#include <curses.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace zq::terminal {
namespace {

// Both orders number eight colours with one bit each for red, green and blue, but curses has red
// in bit 0 and blue in bit 2, the PC the other way round. So PC 1 becomes 4, 3 becomes 6, 4
// becomes 1 and 6 becomes 3, while black, green, magenta and light grey keep their numbers.
TEST(TerminalColours, PcOrderSwapsRedAndBlue) {
  // PC 0..7: black blue green cyan red magenta brown light-grey.
  const int expected_low[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  // The dark half must come out the same at each colour count, and never bold: bold is what tells
  // the bright half apart on 8 colours.
  for (int terminal_colours : {8, 16, 256}) {
    for (int pc = 0; pc < 8; ++pc) {
      EXPECT_EQ(MapPcColour(pc, terminal_colours), (CursesColour{expected_low[pc], false}))
          << "pc " << pc << " on " << terminal_colours;
    }
  }
}

// With 16 or more colours a bright PC colour is 8 plus its swapped low three bits: 9 is 8 + 1, 1
// swaps to 4, so 12. With 8 colours there is no such index, so 9 becomes 4 with bold set.
TEST(TerminalColours, BrightIsColours8To15OrBold) {
  struct Case {
    int pc;
    int colours;
    CursesColour expected;
  };
  const std::vector<Case> cases = {
      {8, 256, {8, false}},   {9, 256, {12, false}},  {10, 16, {10, false}}, {12, 16, {9, false}},
      {14, 256, {11, false}}, {15, 256, {15, false}}, {8, 8, {0, true}},     {9, 8, {4, true}},
      {11, 8, {6, true}},     {12, 8, {1, true}},     {14, 8, {3, true}},    {15, 8, {7, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapPcColour(c.pc, c.colours), c.expected) << "pc " << c.pc << " on " << c.colours;
}

// CP437 bytes to UTF-8, to write the tables in the glyphs a user sees.
std::string Utf8(const std::vector<uint8_t>& bytes) {
  // Built from the byte range rather than a C string, so a zero byte stays in the text instead of
  // ending it.
  return Cp437ToUtf8(std::string(bytes.begin(), bytes.end()));
}

// Lays the text out as one row, since the place of a digit depends on its neighbours. The default
// attribute 0x1E is yellow (14) on blue (1).
std::vector<TermCell> Wide(const std::string& cp437, uint8_t attr = 0x1E) {
  std::vector<Cell> row;
  // char may be signed, and the braces refuse a narrowing conversion, so bytes from 0x80 up need
  // the cast.
  for (char c : cp437) row.push_back(Cell{static_cast<uint8_t>(c), attr});
  // The output is sized here, before the call: cell i owns terminal columns 2i and 2i + 1.
  std::vector<TermCell> out(row.size() * 2);
  MapWideRow(row, out);
  return out;
}

// Compares glyphs alone; the colours of the two columns have their own test below.
std::string WideText(const std::string& cp437) {
  std::vector<uint8_t> glyphs;
  for (const TermCell& t : Wide(cp437)) glyphs.push_back(t.ch);
  return Utf8(glyphs);
}

TEST(TerminalWideCells, RowsKeepTheirShapeInTwoColumnsPerCell) {
  struct Case {
    std::string cells;  // CP437
    std::string shown;  // UTF-8, two terminal columns per cell
  };
  // Digits close up around the units digit, which stays in the first column of its own cell. In
  // "123" the six columns are blank, blank, 1, 2, 3, blank: the 2 keeps its place as the 1 and the
  // 3 close up on it. A line glyph fills its second column with whatever its right arm calls for,
  // even at the end of a row.
  const std::vector<Case> cases = {
      {"\xDA\xC4\xC4\xC2", "┌─────┬─"},  // top piece of a board cell
      {"\xC3\xC4\xC4\xC5", "├─────┼─"},
      {"\xC5\xC4\xC4\xB4", "┼─────┤ "},
      {"\xC0\xC4\xC4\xD9", "└─────┘ "},
      {"\xC1\xC4\xC4\xBF", "┴─────┐ "},
      {"\xB3 7\xB3", "│   7 │ "},  // " 7" and "42": units digit in the same column
      {"\xB3"
       "42\xB3",
       "│  42 │ "},
      {" 7", "  7 "},
      {"10", " 10 "},
      {"123", "  123 "},  // a longer number still reads as one
      {"7 8", "7   8 "},  // separate digits stay in their own cells
      {"\xC9\xCD\xCB\xCD\xBB", "╔═══╦═══╗ "},
      {"\xCC\xCE\xB9", "╠═╬═╣ "},
      {"\xC8\xCA\xBC", "╚═╩═╝ "},
      {"\xD5\xD1\xB8", "╒═╤═╕ "},  // mixed forms continue with their own line
      {"\xD6\xD2\xB7", "╓─╥─╖ "},
      {"\xC6\xD8\xB5", "╞═╪═╡ "},
      {"\xC7\xD7\xB6", "╟─╫─╢ "},
      {"\xD4\xCF\xBE", "╘═╧═╛ "},
      {"\xD3\xD0\xBD", "╙─╨─╜ "},
      {"\xB3\xBA", "│ ║ "},
      {"\xDB\xB2\xB1\xB0", "██▓▓▒▒░░"},
      {"\xDF\xDC", "▀▀▄▄"},
      {"\xDD\xDE", "█  █"},  // half blocks cover their half of the pair
      {"Wow...", "W o w . . . "},
      {std::string("\0", 1), "  "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WideText(c.cells), c.shown) << Utf8({c.cells.begin(), c.cells.end()});
}

// WideGlyphs sees one byte without its neighbours, so digits count here as plain glyphs followed
// by a blank; moving them together is left to MapWideRow.
TEST(TerminalWideCells, EveryGlyphWithARightArmAndOnlyThoseContinue) {
  // Glyphs whose right arm is a single line, including those with a double upright; the second
  // column is then 0xC4.
  const std::set<uint8_t> single = {0xC4, 0xDA, 0xC2, 0xC3, 0xC5, 0xC0, 0xC1,
                                    0xD6, 0xC7, 0xD2, 0xD7, 0xD3, 0xD0};
  // The same for a double right arm, whatever the upright: the second column is 0xCD.
  const std::set<uint8_t> dbl = {0xCD, 0xC9, 0xCB, 0xCC, 0xCE, 0xC8, 0xCA,
                                 0xD5, 0xC6, 0xD1, 0xD8, 0xD4, 0xCF};
  const std::set<uint8_t> repeat = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const auto ch = static_cast<uint8_t>(b);
    const auto glyphs = WideGlyphs(ch);
    std::array<uint8_t, 2> expected = {ch, ' '};
    if (single.count(ch)) expected[1] = 0xC4;
    if (dbl.count(ch)) expected[1] = 0xCD;
    if (repeat.count(ch)) expected[1] = ch;
    // Half of a doubled cell is exactly one terminal column, so a half block turns into a full
    // block on its side and a blank on the other.
    if (ch == 0xDD) expected = {0xDB, ' '};
    if (ch == 0xDE) expected = {' ', 0xDB};
    EXPECT_EQ(glyphs, expected) << "byte " << b;
  }
}

// Each pair of columns keeps the attribute of its source cell, also where a digit moves within the
// pair: the 4 goes to the right column, and the blank to its left still gets 0x1C. The 7 has a
// space before it, so it does not join the 42.
TEST(TerminalWideCells, EachColumnKeepsTheColoursOfItsGlyph) {
  // A hint-coloured "42" after a frame bar, and " 7" in yellow on blue.
  const std::vector<Cell> row = {{0xB3, 0x1F}, {'4', 0x1C}, {'2', 0x1D}, {' ', 0x1E}, {'7', 0x1E}};
  std::vector<TermCell> out(row.size() * 2);
  MapWideRow(row, out);
  const std::vector<TermCell> expected = {
      {0xB3, 0x1F}, {' ', 0x1F},  // bar, then the right half of its cell
      {' ', 0x1C},  {'4', 0x1C}, {'2', 0x1D}, {' ', 0x1D},
      {' ', 0x1E},  {' ', 0x1E}, {'7', 0x1E}, {' ', 0x1E},
  };
  EXPECT_EQ(out, expected);
}

// An attribute holds the foreground in bits 0 to 3 and the background in bits 4 to 6: 0x1E gives
// 14 on 1, and 0x9A gives 10 on 1 once bit 7 is dropped. A full block turns its foreground into
// the background, so a look's background can reach 15 though an attribute's stops at 7.
TEST(TerminalLook, BlanksShowOnlyTheirBackgroundAndFullBlocksJoinTheirNeighbours) {
  struct Case {
    const char* name;
    TermCell cell;
    CellLook expected;
  };
  // Blanks share kNoForeground so that two of them on the same background compare equal, whatever
  // foreground their attributes carry.
  const std::vector<Case> cases = {
      {"a letter", {'A', 0x1E}, {'A', 14, 1}},
      {"a space keeps only its background", {' ', 0x1E}, {' ', kNoForeground, 1}},
      {"NUL and 0xFF are blanks too", {0, 0x4F}, {' ', kNoForeground, 4}},
      {"0xFF", {0xFF, 0x07}, {' ', kNoForeground, 0}},
      {"a full block is a blank on its colour", {0xDB, 0x09}, {' ', kNoForeground, 9}},
      {"a dark full block", {0xDB, 0x14}, {' ', kNoForeground, 4}},
      {"a half block is a glyph", {0xDC, 0x0C}, {0xDC, 12, 0}},
      {"a blinking attribute's bit 7 is not a colour", {'x', 0x9A}, {'x', 10, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(LookOf(c.cell), c.expected) << c.name;
}

TEST(TerminalColours, TheUsersSettingThen24BitThenFixedColoursThenThePalette) {
  using enum ColourMode;
  struct Case {
    ColourSources sources;
    ColourMode mode;
  };
  // An empty or unknown setting counts as none and the choice falls through to the next source.
  // The setting "16" still heeds the colour count, giving kPalette8 on an 8-colour terminal,
  // whereas "256" and "vga" hold even where fewer colours are reported. A count between 16 and
  // 256, such as 88, uses the 16-colour palette.
  const std::vector<Case> cases = {
      {{nullptr, nullptr, false, 8}, kPalette8},
      {{nullptr, nullptr, false, 16}, kPalette16},
      {{nullptr, nullptr, false, 88}, kPalette16},
      {{nullptr, nullptr, false, 256}, kFixed256},
      {{nullptr, "truecolor", false, 256}, kVga},
      {{nullptr, "24bit", false, 8}, kVga},
      {{nullptr, "256", false, 256}, kFixed256},
      {{nullptr, "", false, 16}, kPalette16},
      // terminfo's RGB (ncurses' -direct entries) or tmux's Tc
      {{nullptr, nullptr, true, 16777216}, kVga},
      {{nullptr, nullptr, true, 8}, kVga},
      {{"vga", nullptr, false, 8}, kVga},
      {{"vga", "256", false, 256}, kVga},
      {{"256", "truecolor", true, 16777216}, kFixed256},
      {{"256", nullptr, false, 16}, kFixed256},
      {{"16", "truecolor", true, 256}, kPalette16},
      {{"16", nullptr, false, 8}, kPalette8},
      {{"", "truecolor", false, 256}, kVga},
      {{"other", "24bit", false, 256}, kVga},
      {{"other", nullptr, false, 256}, kFixed256},
  };
  // Streaming a null char pointer is undefined, so unset sources are printed as a word.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseColourMode(c.sources), c.mode)
        << (c.sources.setting ? c.sources.setting : "unset") << " "
        << (c.sources.colorterm ? c.sources.colorterm : "unset") << " rgb " << c.sources.rgb
        << " colours " << c.sources.colours;
}

TEST(TerminalSetup, EachFailureSaysWhatFailed) {
  struct Case {
    SetupFailure failure;
    std::string message;
  };
  // With the description not loaded, result 0 means an unknown type only together with ENOENT;
  // another error number keeps its own system text. An error number of 0 adds no text after the
  // message, as the last case shows.
  const std::vector<Case> cases = {
      {{"no-such-terminal", false, 0, ENOENT}, "unknown terminal type \"no-such-terminal\" (TERM)"},
      {{"", false, 0, 0}, "TERM is not set: the terminal type is unknown"},
      // Memory running out while the description loads is not an unknown type.
      {{"xterm", false, 0, ENOMEM},
       "cannot load the terminal description for \"xterm\" (TERM): Cannot allocate memory"},
      {{"xterm", false, 0, EMFILE},
       "cannot load the terminal description for \"xterm\" (TERM): Too many open files"},
      {{"xterm", false, -1, ENOENT},
       "no terminal descriptions (terminfo) found for \"xterm\" (TERM)"},
      {{"lpr", false, 1, 0}, "the terminal \"lpr\" (TERM) cannot place the cursor"},
      // The description loaded, then curses could not start on it.
      {{"xterm", true, 1, ENOMEM}, "cannot set up the terminal \"xterm\": Cannot allocate memory"},
      {{"xterm", true, 1, 0}, "cannot set up the terminal \"xterm\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DescribeSetupFailure(c.failure), c.message)
        << c.failure.term << " " << c.failure.result << " " << c.failure.error_number;
}

}  // namespace
}  // namespace zq::terminal
