// The terminal renderer: from the last frame and the next, the exact bytes
// a terminal gets. Each case draws a first frame, changes the screen, and
// compares what the next frame writes.
#include "backends/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/terminal/fixed_colours.h"
#include "console/cp437.h"
#include "console/vga_palette.h"

namespace zq::terminal {
namespace {

// An xterm-like terminal with 8 colours: bright foregrounds in bold.
TerminalCaps Xterm8() {
  // Starts from the 16-colour terminal and replaces just the mode and the colour tables, so cursor
  // movement and the rest are the same in both.
  TerminalCaps caps = TerminalCaps::Xterm16();
  caps.mode = ColourMode::kPalette8;
  for (int pc = 0; pc < 16; ++pc) {
    const CursesColour colour = MapPcColour(pc, 8);
    // Colour parameters are 30 to 37 for the foreground and 40 to 47 for the background: PC 12
    // maps to curses colour 1 in bold, which gives 31 and 41.
    caps.fg[static_cast<size_t>(pc)] = std::to_string(30 + colour.colour);
    caps.bg[static_cast<size_t>(pc)] = std::to_string(40 + colour.colour);
    caps.fg_bold[static_cast<size_t>(pc)] = colour.bold;
    // These codes offer no bright background, so such a cell is drawn in reverse video, where the
    // bold foreground colour fills it.
    caps.bg_reverse[static_cast<size_t>(pc)] = colour.bold;
  }
  return caps;
}

// A 256-colour terminal: the fixed colours nearest the VGA's.
TerminalCaps Fixed256() {
  TerminalCaps caps = TerminalCaps::Xterm16();
  caps.mode = ColourMode::kFixed256;
  const std::array<uint8_t, 16> fixed = kFixedColoursForPc;
  for (size_t pc = 0; pc < 16; ++pc) {
    // 38;5;n and 48;5;n choose entry n of the 256-colour table, so bright colours have entries of
    // their own: light blue is 63 and blue 19 in the cases below.
    caps.fg[pc] = "38;5;" + std::to_string(fixed[pc]);
    caps.bg[pc] = "48;5;" + std::to_string(fixed[pc]);
  }
  return caps;
}

// A terminal that takes 24-bit colour: the VGA's own colours.
TerminalCaps Vga() {
  TerminalCaps caps = TerminalCaps::Xterm16();
  caps.mode = ColourMode::kVga;
  for (int pc = 0; pc < 16; ++pc) {
    const uint32_t rgb = kVgaPalette[static_cast<size_t>(pc)];
    // The palette packs red, green and blue from the high byte down: brown, 0xAA5500, splits into
    // 170, 85 and 0. Red is not masked, so the top byte of the value has to be zero.
    const std::string values = std::to_string(rgb >> 16) + ";" + std::to_string((rgb >> 8) & 0xFF) +
                               ";" + std::to_string(rgb & 0xFF);
    caps.fg[static_cast<size_t>(pc)] = "38;2;" + values;
    caps.bg[static_cast<size_t>(pc)] = "48;2;" + values;
  }
  return caps;
}

// Column and row count from 1, column first, the reverse of the order in the terminal's move
// sequence: Put at 10, 5 shows up as ESC [5;10H. The text is in CP437, and writing it moves the
// screen's own cursor too.
void Put(TextScreen& s, int column, int row, const std::string& text, int fg, int bg) {
  s.MoveCursor(column, row);
  s.SetForeground(fg);
  s.SetBackground(bg);
  s.WriteText(text);
}

// The 40-column playfield's look: a hint "42" in light red on blue, the
// cursor hidden as the playfield has it.
void Playfield(TextScreen& s) {
  s.SetMode(TextMode::k40Columns);
  s.SetCursorVisible(false);
  // Cell 20 covers terminal columns 39 and 40, and the 4 sits in the right one, so changes to this
  // hint start at column 40 and end with the cursor at 42.
  Put(s, 20, 10, "42", 12, 1);
}

// Text on the 80-column screen, the cursor hidden.
void Text80(TextScreen& s) {
  s.SetMode(TextMode::k80Columns);
  s.SetCursorVisible(false);
  Put(s, 10, 5, "Level", 15, 0);
}

// The size has rows before columns, unlike Put. The bytes of the first frame are not compared; it
// sets the cursor, colours and contents that the second one builds on.
struct Case {
  const char* name;
  TerminalCaps caps;
  int rows, columns;  // the terminal's size
  std::function<void(TextScreen&)> first;
  std::function<void(TextScreen&)> change;
  std::string expected;  // what the frame after the change writes
};

// Makes a failed comparison readable: ESC becomes \e and other control bytes take caret form, so
// backspace, 8, becomes ^H because 8 + 64 is H.
std::string Printable(const std::string& bytes) {
  std::string text;
  // Taken as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
  // bytes.
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      text += "\\e";
    } else if (c < 0x20) {
      text += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// The expected bytes leave out whatever the terminal already has from the first frame. After
// "Level" in 15 on 8 colours, for instance, colour 37 and bold are still set, since the blanks
// drawn later touch no foreground; an L in 7 then needs just bold off, ESC [22m.
TEST(TerminalRenderer, ChangesBecomeTheFewestBytes) {
  const std::vector<Case> cases = {
      {"nothing changed: nothing written", TerminalCaps::Xterm16(), 25, 80, Playfield,
       [](TextScreen&) {}, ""},
      {"the hint's first blink step: where it is, its colour and background, the digits",
       TerminalCaps::Xterm16(), 25, 80, Playfield,
       [](TextScreen& s) { Put(s, 20, 10, "42", 13, 1); }, "\033[10;40H\033[95;44m42"},
      {"a blank's foreground alone changing shows nothing", TerminalCaps::Xterm16(), 25, 80,
       Playfield, [](TextScreen& s) { Put(s, 5, 5, " ", 14, 0); }, ""},
      {"a full block is a blank on its colour's background", TerminalCaps::Xterm16(), 25, 80,
       Text80, [](TextScreen& s) { Put(s, 10, 4, "\xDB\xDB", 9, 0); }, "\033[4;10H\033[104m  "},
      {"a one-digit number keeps its units digit where a two-digit one has it",
       TerminalCaps::Xterm16(), 25, 80, Playfield,
       [](TextScreen& s) { Put(s, 20, 10, " 7", 12, 1); }, "\033[10;40H\033[44m 7"},
      {"8 colours: a bright foreground is bold; its dark colour is the same colour, not bold",
       Xterm8(), 25, 80, Text80, [](TextScreen& s) { Put(s, 10, 5, "L", 7, 0); },
       "\033[5;10H\033[22mL"},
      {"8 colours: a bright full block is a blank in reverse video of its bold colour", Xterm8(),
       25, 80, Text80, [](TextScreen& s) { Put(s, 30, 5, "\xDB", 12, 0); },
       "\033[5;30H\033[7;31m "},
      {"8 colours: after a reversed blank, reverse video off for a glyph", Xterm8(), 25, 80, Text80,
       [](TextScreen& s) { Put(s, 30, 5, "\xDBx", 12, 0); }, "\033[5;30H\033[7;31m \033[27mx"},
      {"8 colours: the light blue field beside the board fills both columns of its cell", Xterm8(),
       25, 80, Playfield, [](TextScreen& s) { Put(s, 2, 24, "\xDB", 9, 0); },
       "\033[24;3H\033[7;34m  "},
      {"8 colours: a number on blue, then the field beside the board", Xterm8(), 25, 80, Playfield,
       [](TextScreen& s) {
         // Put first but written last: a frame goes through the rows from the top, so row 10 comes
         // out before row 24 whatever the order of the calls.
         Put(s, 2, 24, "\xDB", 9, 0);
         Put(s, 20, 10, "42", 14, 1);
       },
       "\033[10;40H\033[33;44m42\033[24;3H\033[7;34m  "},
      {"16 colours: the light blue field is a blank on the palette's light blue",
       TerminalCaps::Xterm16(), 25, 80, Playfield,
       [](TextScreen& s) { Put(s, 2, 24, "\xDB", 9, 0); }, "\033[24;3H\033[104m  "},
      {"256 colours: the hint's first blink step in fixed colours", Fixed256(), 25, 80, Playfield,
       [](TextScreen& s) { Put(s, 20, 10, "42", 13, 1); }, "\033[10;40H\033[38;5;207;48;5;19m42"},
      {"256 colours: a number in fixed yellow on fixed blue", Fixed256(), 25, 80, Playfield,
       [](TextScreen& s) { Put(s, 20, 10, " 7", 14, 1); },
       "\033[10;40H\033[48;5;19m \033[38;5;227m7"},
      {"256 colours: the light blue field is a blank on the fixed light blue", Fixed256(), 25, 80,
       Playfield, [](TextScreen& s) { Put(s, 2, 24, "\xDB", 9, 0); }, "\033[24;3H\033[48;5;63m  "},
      {"centred in a larger terminal", TerminalCaps::Xterm16(), 30, 100, Text80,
       [](TextScreen& s) { Put(s, 1, 1, "Z", 10, 1); }, "\033[3;11H\033[92;44mZ"},
      {"the cursor shown at its cell", TerminalCaps::Xterm16(), 25, 80, Text80,
       [](TextScreen& s) {
         // No cell changes here, so the frame holds just the move to the cursor's place and the
         // sequence that shows it.
         s.MoveCursor(7, 3);
         s.SetCursorVisible(true);
       },
       "\033[3;7H\033[?25h"},
      {"forward along a row by ESC [ n C", TerminalCaps::Xterm16(), 25, 80, Text80,
       [](TextScreen& s) {
         // The y is written first although it was put second. It leaves the cursor in column 21,
         // and 70 - 21 = 49 columns remain; ESC [49C takes 5 bytes where ESC [5;70H would take 7.
         Put(s, 70, 5, "x", 15, 0);
         Put(s, 20, 5, "y", 15, 0);
       },
       "\033[5;20Hy\033[49Cx"},
      {"24-bit: brown is the VGA's brown", Vga(), 25, 80, Text80,
       [](TextScreen& s) { Put(s, 10, 6, "B", 6, 0); }, "\033[6;10H\033[38;2;170;85;0mB"},
      {"24-bit: a bright full block is a blank on its colour", Vga(), 25, 80, Text80,
       [](TextScreen& s) { Put(s, 10, 6, "\xDB", 12, 0); }, "\033[6;10H\033[48;2;255;85;85m "},
      {"24-bit: the hint's first blink step", Vga(), 25, 80, Playfield,
       [](TextScreen& s) { Put(s, 20, 10, "42", 13, 1); },
       "\033[10;40H\033[38;2;255;85;255;48;2;0;0;170m42"},
      {"the last column: the cursor waits to wrap, the next move is absolute",
       TerminalCaps::Xterm16(), 25, 80, Text80,
       [](TextScreen& s) {
         // After a glyph in column 80 the terminal holds the cursor there until the next glyph
         // wraps it, so no relative move can be counted from it. ESC [8H leaves out the column
         // because it defaults to 1.
         Put(s, 80, 7, "a", 15, 0);
         Put(s, 1, 8, "b", 15, 0);
       },
       "\033[7;80Ha\033[8Hb"},
  };
  for (const Case& c : cases) {
    // A new renderer and screen for each case, so no cursor or colour state carries over from the
    // one before.
    TerminalRenderer renderer(c.caps, c.rows, c.columns);
    TextScreen screen;
    c.first(screen);
    // Draws the whole screen and drops the bytes; after this the renderer knows what the terminal
    // shows.
    renderer.Frame(screen);
    c.change(screen);
    const std::string bytes = renderer.Frame(screen);
    EXPECT_EQ(Printable(bytes), Printable(c.expected)) << c.name;
  }
}

// A step is two backspaces from column 42 to 40, a 5-byte colour sequence and the two digits, 9
// bytes in all. The background is not sent again, and nothing else may move the cursor between
// steps, or the backspaces would give way to a longer move.
TEST(TerminalRenderer, BlinkStepsInARowCostAtMost16Bytes) {
  TerminalRenderer renderer(TerminalCaps::Xterm16());
  TextScreen screen;
  Playfield(screen);
  renderer.Frame(screen);
  // The hint cycles through the colours; each step is written where the
  // previous one left the cursor.
  std::vector<std::string> steps;
  // The last colour equals the background. The digits vanish to the eye but are still glyphs with
  // a foreground, so the step is written like the others.
  for (int colour : {13, 14, 15, 1}) {
    Put(screen, 20, 10, "42", colour, 1);
    const std::string bytes = renderer.Frame(screen);
    // The first step also finds the cell and its background.
    if (colour != 13) {
      EXPECT_LE(bytes.size(), 16u) << colour;
    }
    steps.push_back(Printable(bytes));
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"\\e[10;40H\\e[95;44m42", "^H^H\\e[93m42",
                                             "^H^H\\e[97m42", "^H^H\\e[34m42"}));
}

TEST(TerminalRenderer, BlinkStepsInARowWith24BitColourCostAtMost32Bytes) {
  TerminalRenderer renderer(Vga());
  TextScreen screen;
  Playfield(screen);
  renderer.Frame(screen);
  // The step that has to find the cell and set its background is drawn before the loop, so each
  // measured step starts with the cursor just after the digits.
  Put(screen, 20, 10, "42", 13, 1);
  renderer.Frame(screen);
  std::vector<std::string> steps;
  for (int colour : {14, 15, 1, 6}) {
    Put(screen, 20, 10, "42", colour, 1);
    const std::string bytes = renderer.Frame(screen);
    // The longest step is white: 2 backspaces, 19 bytes for ESC [38;2;255;255;255m and 2 digits
    // make 23.
    EXPECT_LE(bytes.size(), 32u) << colour;
    steps.push_back(Printable(bytes));
  }
  EXPECT_EQ(steps,
            (std::vector<std::string>{"^H^H\\e[38;2;255;255;85m42", "^H^H\\e[38;2;255;255;255m42",
                                      "^H^H\\e[38;2;0;0;170m42", "^H^H\\e[38;2;170;85;0m42"}));
}

// The reset comes before the clear because many terminals erase with the current background; any
// area around the screen thus gets the terminal's own colour. Black is set afterwards, and the
// blanks are written out as well.
TEST(TerminalRenderer, FirstFrameClearsInTheTerminalsColoursThenDrawsEveryColumn) {
  TerminalRenderer renderer(TerminalCaps::Xterm16());
  TextScreen screen;
  Text80(screen);
  const std::string bytes = renderer.Frame(screen);
  // Hide the cursor, reset the colours, clear, then row after row.
  const std::string start = "\033[?25l\033[0m\033[H\033[2J\033[1H\033[40m" + std::string(80, ' ');
  EXPECT_EQ(Printable(bytes.substr(0, start.size())), Printable(start));
  // Row 5 is 9 blanks, the 5 letters from column 10 and 66 blanks, 80 in all. Black is still the
  // background from row 1, so just the foreground 97 is sent.
  EXPECT_NE(bytes.find("\033[5H         \033[97mLevel" + std::string(66, ' ')), std::string::npos);
  // Each row starts afresh after the cursor waited to wrap in the last column.
  for (int row = 2; row <= 25; ++row)
    EXPECT_NE(bytes.find("\033[" + std::to_string(row) + "H"), std::string::npos) << row;
}

// 20 rows by 60 columns cannot hold the 25 by 80 screen, so the message takes its place until a
// resize makes room.
TEST(TerminalRenderer, TooSmallShowsTheMessageOnceThenTheWholeScreen) {
  TerminalRenderer renderer(TerminalCaps::Xterm16(), 20, 60);
  TextScreen screen;
  Text80(screen);
  EXPECT_EQ(Printable(renderer.Frame(screen)),
            Printable("\033[?25l\033[0m\033[H\033[2J" + std::string(kTooSmall)));
  EXPECT_FALSE(renderer.Layout().shown);
  // Changed while nothing is shown: the renderer must still take in this frame, as the x is looked
  // for in the redraw below.
  Put(screen, 1, 1, "x", 15, 0);
  EXPECT_EQ(renderer.Frame(screen), "");  // the game runs on, unseen
  renderer.Resize(30, 100);
  // Redraw is given no screen; it draws from the last one passed to Frame, and in full, since the
  // terminal so far holds just the message.
  const std::string whole = renderer.Redraw();
  // rfind with position 0 can match at the very start alone, so this tests for a prefix.
  EXPECT_EQ(whole.rfind("\033[?25l\033[0m\033[H\033[2J", 0), 0u) << Printable(whole.substr(0, 40));
  // The margins are (30 - 25) / 2 = 2 rows and (100 - 80) / 2 = 10 columns, so the first cell
  // lands on row 3, column 11. Layout counts these offsets from 0, the terminal its positions from
  // 1.
  EXPECT_NE(whole.find("\033[3;11H\033[97;40mx"), std::string::npos);
  EXPECT_TRUE(renderer.Layout().shown);
  EXPECT_EQ(renderer.Layout().top, 2);
  EXPECT_EQ(renderer.Layout().left, 10);
}

TEST(TerminalRenderer, AfterASuspendTheNextFrameIsWhole) {
  TerminalRenderer renderer(TerminalCaps::Xterm16());
  TextScreen screen;
  Playfield(screen);
  const std::string first = renderer.Frame(screen);
  // Without this call the second frame would be empty, because the screen has not changed. It
  // makes the renderer forget cursor, colours and contents alike, so even the hiding of the cursor
  // and the reset are sent again.
  renderer.Invalidate();
  // The same screen, all of it again: the terminal's state is unknown.
  EXPECT_EQ(Printable(renderer.Frame(screen)), Printable(first));
}

TEST(TerminalRenderer, AGlyphOfUnusualWidthLeavesTheCursorUnknown) {
  TerminalCaps caps = TerminalCaps::Xterm16();
  // The table is indexed by CP437 byte and has to be filled in before the renderer is built from
  // it.
  caps.advance[0xC4] = 2;  // ─ drawn double width, as some CJK fonts do
  TerminalRenderer renderer(caps);
  TextScreen screen;
  Text80(screen);
  renderer.Frame(screen);
  // With an advance of 1 the y would follow the line directly. Here the cursor's column is not
  // relied on after the glyph, so the y gets an absolute move to column 11, even though it is the
  // very next cell.
  Put(screen, 10, 9, "\xC4y", 15, 0);
  EXPECT_EQ(Printable(renderer.Frame(screen)), Printable("\033[9;10H\xE2\x94\x80\033[9;11Hy"));
}

}  // namespace
}  // namespace zq::terminal
