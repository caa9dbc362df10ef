// The terminal's input decoder: bytes, with the times they arrive, to the
// PC's keys. Tables of byte strings, as xterm, tmux, the linux console and
// mismatched terminal descriptions send them.
#include "backends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/keys.h"

namespace zq::terminal {
namespace {

constexpr KeyEvent Scan(uint8_t code) { return KeyEvent{true, code}; }
constexpr KeyEvent Plain(uint8_t code) { return KeyEvent{false, code}; }

// The key strings of a terminal description, as terminfo would give them.
using Description = std::map<std::string, std::string>;

const Description kXterm = {
    {"kcuu1", "\033OA"},   {"kcud1", "\033OB"},    {"kcub1", "\033OD"},    {"kcuf1", "\033OC"},
    {"kri", "\033[1;2A"},  {"kind", "\033[1;2B"},  {"kLFT", "\033[1;2D"},  {"kRIT", "\033[1;2C"},
    {"kf1", "\033OP"},     {"kf2", "\033OQ"},      {"kf3", "\033OR"},      {"kf4", "\033OS"},
    {"kf5", "\033[15~"},   {"kf6", "\033[17~"},    {"kf7", "\033[18~"},    {"kf8", "\033[19~"},
    {"kf9", "\033[20~"},   {"kf10", "\033[21~"},   {"kf11", "\033[23~"},   {"kf12", "\033[24~"},
    {"kf13", "\033[1;2P"}, {"kf22", "\033[21;2~"}, {"kf23", "\033[23;2~"}, {"kf24", "\033[24;2~"},
    {"khome", "\033OH"},   {"kend", "\033OF"},     {"kpp", "\033[5~"},     {"knp", "\033[6~"},
    {"kich1", "\033[2~"},  {"kdch1", "\033[3~"},   {"kcbt", "\033[Z"},     {"kent", "\033OM"},
    {"kbs", "\177"},       {"kb2", "\033OE"},      {"kHOM", "\033[1;2H"},  {"kEND", "\033[1;2F"},
    {"kIC", "\033[2;2~"},  {"kDC", "\033[3;2~"},   {"kPRV", "\033[5;2~"},  {"kNXT", "\033[6;2~"},
};

// vt100's keypad corners, and the linux console's function keys.
const Description kVt100 = {
    {"kcuu1", "\033OA"}, {"kcud1", "\033OB"}, {"kcub1", "\033OD"}, {"kcuf1", "\033OC"},
    {"ka1", "\033Oq"},   {"ka3", "\033Os"},   {"kb2", "\033Or"},   {"kc1", "\033Op"},
    {"kc3", "\033On"},   {"kent", "\033OM"},  {"kf1", "\033OP"},
};
const Description kLinux = {
    {"kcuu1", "\033[A"}, {"kf1", "\033[[A"},  {"kf5", "\033[[E"},  {"khome", "\033[1~"},
    {"kend", "\033[4~"}, {"kfnd", "\033[1~"}, {"kslt", "\033[4~"}, {"kb2", "\033[G"},
};
const Description kFindSelect = {{"kfnd", "\033[1~"}, {"kslt", "\033[4~"}};

KeyDecoder DecoderFor(const Description& description) {
  return KeyDecoder(KeySequencesOf([&description](const char* name) {
    auto it = description.find(name);
    return it == description.end() ? std::string() : it->second;
  }));
}

struct Chunk {
  std::string bytes;
  Millis at;
};

// Feeds the chunks at their times, taking every key and click each time,
// then takes what is left at `until`.
std::vector<Input> Decode(KeyDecoder& decoder, const std::vector<Chunk>& chunks, Millis until) {
  std::vector<Input> keys;
  for (const Chunk& chunk : chunks) {
    decoder.Feed(chunk.bytes, chunk.at);
    while (auto key = decoder.Next(chunk.at)) keys.push_back(*key);
  }
  while (auto key = decoder.Next(until)) keys.push_back(*key);
  return keys;
}

std::vector<Input> Decode(const Description& description, const std::string& bytes) {
  KeyDecoder decoder = DecoderFor(description);
  return Decode(decoder, {{bytes, 0}}, 1000);
}

using Keys = std::vector<Input>;

TEST(KeyDecoder, KeysOfTheDescriptionBecomePcCodes) {
  struct Case {
    const char* name;
    const Description* description;
    std::string bytes;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"Up", &kXterm, "\033OA", {Scan(kScanUp)}},
      {"Down", &kXterm, "\033OB", {Scan(kScanDown)}},
      {"Left", &kXterm, "\033OD", {Scan(kScanLeft)}},
      {"Right", &kXterm, "\033OC", {Scan(kScanRight)}},
      {"Shift-Up", &kXterm, "\033[1;2A", {Scan(kScanUp)}},
      {"Shift-Right", &kXterm, "\033[1;2C", {Scan(kScanRight)}},
      {"F1", &kXterm, "\033OP", {Scan(kScanF1)}},
      {"F5", &kXterm, "\033[15~", {Scan(kScanF5)}},
      {"F6", &kXterm, "\033[17~", {Scan(kScanF6)}},
      {"F10", &kXterm, "\033[21~", {Scan(kScanF10)}},
      {"F11", &kXterm, "\033[23~", {Scan(kScanF11)}},
      {"F12", &kXterm, "\033[24~", {Scan(kScanF12)}},
      {"Shift-F1 (F13)", &kXterm, "\033[1;2P", {Scan(FunctionKeyScan(1, true))}},
      {"Shift-F10 (F22)", &kXterm, "\033[21;2~", {Scan(FunctionKeyScan(10, true))}},
      {"Shift-F11 (F23)", &kXterm, "\033[23;2~", {Scan(kScanShiftF11)}},
      {"Shift-F12 (F24)", &kXterm, "\033[24;2~", {Scan(kScanShiftF12)}},
      {"Home", &kXterm, "\033OH", {Scan(kScanHome)}},
      {"End", &kXterm, "\033OF", {Scan(kScanEnd)}},
      {"PgUp", &kXterm, "\033[5~", {Scan(kScanPageUp)}},
      {"PgDn", &kXterm, "\033[6~", {Scan(kScanPageDown)}},
      {"Insert", &kXterm, "\033[2~", {Scan(kScanInsert)}},
      {"Delete", &kXterm, "\033[3~", {Scan(kScanDelete)}},
      {"Shift-Home", &kXterm, "\033[1;2H", {Scan(kScanHome)}},
      {"Shift-Delete", &kXterm, "\033[3;2~", {Scan(kScanDelete)}},
      {"keypad 5", &kXterm, "\033OE", {Scan(kScanKeypadCentre)}},
      {"Shift-Tab", &kXterm, "\033[Z", {Scan(kScanShiftTab)}},
      {"keypad Enter", &kXterm, "\033OM", {Plain(kKeyReturn)}},
      {"keypad 7", &kVt100, "\033Oq", {Scan(kScanHome)}},
      {"keypad 9", &kVt100, "\033Os", {Scan(kScanPageUp)}},
      {"keypad 5 (vt100)", &kVt100, "\033Or", {Scan(kScanKeypadCentre)}},
      {"keypad 1", &kVt100, "\033Op", {Scan(kScanEnd)}},
      {"keypad 3", &kVt100, "\033On", {Scan(kScanPageDown)}},
      {"Find (ESC [1~ on some terminals)", &kFindSelect, "\033[1~", {Scan(kScanHome)}},
      {"Select (ESC [4~ on some terminals)", &kFindSelect, "\033[4~", {Scan(kScanEnd)}},
      {"linux console F1", &kLinux, "\033[[A", {Scan(kScanF1)}},
      {"linux console F5", &kLinux, "\033[[E", {Scan(kScanF5)}},
      {"linux console keypad 5", &kLinux, "\033[G", {Scan(kScanKeypadCentre)}},
      // Sequences a mismatched description leaves to the common ones.
      {"xterm's arrow under vt100", &kVt100, "\033[A", {Scan(kScanUp)}},
      {"xterm's F6 under vt100", &kVt100, "\033[17~", {Scan(kScanF6)}},
      {"linux F2 under xterm", &kXterm, "\033[[B", {Scan(kScanF2)}},
      {"rxvt Home under xterm", &kXterm, "\033[7~", {Scan(kScanHome)}},
      {"application keypad 8", &kXterm, "\033Ox", {Plain('8')}},
      {"application keypad +", &kXterm, "\033Ok", {Plain('+')}},
      {"application keypad =", &kXterm, "\033OX", {Plain('=')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(*c.description, c.bytes), c.expected) << c.name;
}

TEST(KeyDecoder, EveryPcKeyOfTheCapabilitiesTable) {
  // The capabilities that stand for each PC key, as the table names them.
  const std::map<std::string, KeyEvent> expected = {
      {"kcuu1", Scan(kScanUp)},
      {"kri", Scan(kScanUp)},
      {"kcud1", Scan(kScanDown)},
      {"kind", Scan(kScanDown)},
      {"kcub1", Scan(kScanLeft)},
      {"kLFT", Scan(kScanLeft)},
      {"kcuf1", Scan(kScanRight)},
      {"kRIT", Scan(kScanRight)},
      {"kf1", Scan(kScanF1)},
      {"kf10", Scan(kScanF10)},
      {"kf11", Scan(kScanF11)},
      {"kf12", Scan(kScanF12)},
      {"kf13", Scan(FunctionKeyScan(1, true))},
      {"kf22", Scan(FunctionKeyScan(10, true))},
      {"kf23", Scan(kScanShiftF11)},
      {"kf24", Scan(kScanShiftF12)},
      {"khome", Scan(kScanHome)},
      {"ka1", Scan(kScanHome)},
      {"kfnd", Scan(kScanHome)},
      {"kend", Scan(kScanEnd)},
      {"kc1", Scan(kScanEnd)},
      {"kslt", Scan(kScanEnd)},
      {"kpp", Scan(kScanPageUp)},
      {"ka3", Scan(kScanPageUp)},
      {"knp", Scan(kScanPageDown)},
      {"kc3", Scan(kScanPageDown)},
      {"kb2", Scan(kScanKeypadCentre)},
      {"kich1", Scan(kScanInsert)},
      {"kdch1", Scan(kScanDelete)},
      {"kcbt", Scan(kScanShiftTab)},
      {"kent", Plain(kKeyReturn)},
      {"kbs", Plain(kKeyBackspace)},
  };
  std::map<std::string, KeyEvent> table;
  for (const KeyCapability& cap : KeyCapabilities()) table[cap.name] = cap.key;
  for (const auto& [name, key] : expected) EXPECT_EQ(table[name], key) << name;
  for (int f = 1; f <= 10; ++f)
    EXPECT_EQ(table["kf" + std::to_string(f)], Scan(static_cast<uint8_t>(58 + f))) << f;
}

TEST(KeyDecoder, CharactersBecomePcCodes) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"Return", "\r", {Plain(kKeyReturn)}},
      {"Return as LF", "\n", {Plain(kKeyReturn)}},
      {"Tab", "\t", {Plain(kKeyTab)}},
      {"Backspace as DEL", "\177", {Plain(kKeyBackspace)}},
      {"Backspace as BS", "\b", {Plain(kKeyBackspace)}},
      {"Ctrl-A", "\001", {Plain(ControlCode('a'))}},
      {"Ctrl-S and Ctrl-Q are keys like others",
       "\023\021",
       {Plain(ControlCode('s')), Plain(ControlCode('q'))}},
      {"NUL", std::string("\0", 1), {}},
      {"space", " ", {Plain(' ')}},
      {"letters", "aY~", {Plain('a'), Plain('Y'), Plain('~')}},
      {"e acute", "\xC3\xA9", {Plain(0x82)}},
      {"u umlaut", "\xC3\xBC", {Plain(0x81)}},
      {"box line", "\xE2\x94\x80", {Plain(0xC4)}},
      {"pound", "\xC2\xA3", {Plain(0x9C)}},
      {"euro (not in code page 437)", "\xE2\x82\xAC", {}},
      {"emoji", "\xF0\x9F\x98\x80", {}},
      {"smiley maps to a control code only on screen", "\xE2\x98\xBA", {}},
      {"a stray continuation byte", "\x80x", {Plain('x')}},
      {"a broken sequence keeps what follows", "\xC3(", {Plain('(')}},
      {"bytes that start nothing", "\xFF\xC0z", {Plain('z')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(kXterm, c.bytes), c.expected) << c.name;
}

TEST(KeyDecoder, EscapeSequencesNobodyKnowsGiveNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"CSI with odd parameters", "\033[99;99~m", {Plain('m')}},
      {"Ctrl-Up is the arrow", "\033[1;5Am", {Scan(kScanUp), Plain('m')}},
      {"an SS3 nobody sends", "\033Ozm", {Plain('m')}},
      {"a private CSI", "\033[?1;2cm", {Plain('m')}},
      {"mouse report off the screen, X10 encoding", "\033[M !!m", {Plain('m')}},
      {"mouse report off the screen, SGR encoding", "\033[<0;10;5Mm", {Plain('m')}},
      {"a CSI broken by a control byte", "\033[1\rm", {Plain(kKeyReturn), Plain('m')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(kXterm, c.bytes), c.expected) << c.name;
}

TEST(KeyDecoder, TimingOfEscAndOfSequencesSplitAcrossReads) {
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    Millis until;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"a lone Esc waits for the delay", {{"\033", 0}}, KeyDecoder::kEscapeDelay - 1, {}},
      {"then it is the Esc key", {{"\033", 0}}, KeyDecoder::kEscapeDelay, {Plain(kKeyEsc)}},
      {"Esc, then a letter at once", {{"\033x", 0}}, 0, {Plain(kKeyEsc), Plain('x')}},
      {"Esc twice, then an arrow", {{"\033\033[A", 0}}, 0, {Plain(kKeyEsc), Scan(kScanUp)}},
      {"Esc and the next key a moment later",
       {{"\033", 0}, {"y", 40}},
       40,
       {Plain(kKeyEsc), Plain('y')}},
      {"a sequence split between reads", {{"\033[1", 0}, {"5~", 5}}, 5, {Scan(kScanF5)}},
      {"a prefix of a known sequence waits", {{"\033[1", 0}}, 10, {}},
      {"a sequence's rest after a long pause",
       {{"\033[1", 0}, {"5~", 3000}},
       3000,
       {Scan(kScanF5)}},
      {"a sequence cut off is dropped whole", {{"\033[1", 0}}, KeyDecoder::kSequenceDelay, {}},
      {"and its rest, however late", {{"\033[1", 0}, {"5~k", 60000}}, 60000, {Plain('k')}},
      {"a byte outside the grammar ends the rest",
       {{"\033[1", 0}, {"\rk", 60000}},
       60000,
       {Plain(kKeyReturn), Plain('k')}},
      {"an SS3 cut off", {{"\033O", 0}}, KeyDecoder::kSequenceDelay, {}},
      {"an SS3's final byte after a pause", {{"\033O", 0}, {"A", 2000}}, 2000, {Scan(kScanUp)}},
      {"a letter split in UTF-8", {{"\xC3", 0}, {"\xA9", 3}}, 3, {Plain(0x82)}},
      {"half a letter, then nothing", {{"\xC3", 0}}, 100, {}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder = DecoderFor(kXterm);
    EXPECT_EQ(Decode(decoder, c.chunks, c.until), c.expected) << c.name;
  }
}

// A 40-column screen centred in a 100 x 30 terminal: text cell (c, r) lies in
// terminal columns 11 + 2 (c - 1) and 12 + 2 (c - 1), row r + 2 (1-based).
ScreenLayout Playfield() { return ScreenLayout{2, 10, 40, true, true}; }
ScreenLayout Screen80() { return ScreenLayout{2, 10, 80, false, true}; }

std::string X10(int buttons, int x, int y) {
  return std::string("\033[M") + static_cast<char>(32 + buttons) + static_cast<char>(32 + x) +
         static_cast<char>(32 + y);
}

TEST(KeyDecoder, ALeftPressIsAClickOnItsTextCell) {
  struct Case {
    const char* name;
    ScreenLayout layout;
    MouseCoordinates coordinates;
    std::string bytes;
    Keys expected;
  };
  const auto kBytes = MouseCoordinates::kBytes;
  const auto kUtf8 = MouseCoordinates::kUtf8;
  const std::vector<Case> cases = {
      {"SGR press, left column of a wide cell",
       Playfield(),
       kBytes,
       "\033[<0;11;3M",
       {Click{1, 1}}},
      {"SGR press, right column of the same cell",
       Playfield(),
       kBytes,
       "\033[<0;12;3M",
       {Click{1, 1}}},
      {"SGR press on the last cell", Playfield(), kBytes, "\033[<0;90;27M", {Click{40, 25}}},
      {"SGR press, 80 columns", Screen80(), kBytes, "\033[<0;50;15M", {Click{40, 13}}},
      {"SGR press with Ctrl", Playfield(), kBytes, "\033[<16;31;12M", {Click{11, 10}}},
      {"SGR press beyond column 223",
       ScreenLayout{2, 200, 40, true, true},
       kBytes,
       "\033[<0;280;3M",
       {Click{40, 1}}},
      {"X10 press", Playfield(), kBytes, X10(0, 31, 12), {Click{11, 10}}},
      {"X10 press beyond column 95",
       ScreenLayout{2, 100, 40, true, true},
       kBytes,
       X10(0, 150, 12),
       {Click{25, 10}}},
      {"1005 press beyond column 95 (UTF-8 coordinates)",
       ScreenLayout{2, 100, 40, true, true},
       kUtf8,
       "\033[M \xC2\xB6,",
       {Click{25, 10}}},
      {"1005 press below column 96 is as X10", Playfield(), kUtf8, X10(0, 31, 12), {Click{11, 10}}},
      // Everything else a mouse does gives nothing, and never a key.
      {"SGR release", Playfield(), kBytes, "\033[<0;11;3mz", {Plain('z')}},
      {"SGR middle button", Playfield(), kBytes, "\033[<1;11;3Mz", {Plain('z')}},
      {"SGR right button", Playfield(), kBytes, "\033[<2;11;3Mz", {Plain('z')}},
      {"SGR motion with the left button down",
       Playfield(),
       kBytes,
       "\033[<32;11;3Mz",
       {Plain('z')}},
      {"SGR wheel up", Playfield(), kBytes, "\033[<64;11;3Mz", {Plain('z')}},
      {"SGR wheel down", Playfield(), kBytes, "\033[<65;11;3Mz", {Plain('z')}},
      {"X10 release", Playfield(), kBytes, X10(3, 31, 12) + "z", {Plain('z')}},
      {"X10 right button", Playfield(), kBytes, X10(2, 31, 12) + "z", {Plain('z')}},
      {"X10 wheel", Playfield(), kBytes, X10(64, 31, 12) + "z", {Plain('z')}},
      {"a press in the margin left of the screen", Playfield(), kBytes, "\033[<0;10;3M", {}},
      {"a press below the screen", Playfield(), kBytes, "\033[<0;20;28M", {}},
      {"a press right of an 80-column screen", Screen80(), kBytes, "\033[<0;91;3M", {}},
      {"a press while the terminal is too small", ScreenLayout{}, kBytes, "\033[<0;1;1M", {}},
      {"a broken SGR report", Playfield(), kBytes, "\033[<0;1Mz", {Plain('z')}},
      {"press and release in one read",
       Playfield(),
       kBytes,
       "\033[<0;13;4M\033[<0;13;4m",
       {Click{2, 2}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder = DecoderFor(kXterm);
    decoder.SetLayout(c.layout);
    decoder.SetMouseCoordinates(c.coordinates);
    EXPECT_EQ(Decode(decoder, {{c.bytes, 0}}, 1000), c.expected) << c.name;
  }
}

TEST(KeyDecoder, AMouseReportSplitBetweenReadsWaitsForItsRest) {
  // A slow link pauses anywhere in a report, for longer than a key's
  // sequence may take: the report still never gives keys.
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    Keys expected;
  };
  constexpr Millis kBound = KeyDecoder::kSequenceDelay;
  const std::vector<Case> cases = {
      {"SGR, at once", {{"\033[<0;1", 0}, {"1;3M", 2}}, {Click{1, 1}}},
      {"SGR, a pause after the prefix", {{"\033[<", 0}, {"0;11;3M", 30}}, {Click{1, 1}}},
      {"SGR, a pause in the numbers", {{"\033[<0;", 0}, {"24;68M", 30}}, {}},
      {"SGR, pauses everywhere",
       {{"\033[<", 0}, {"0;1", 40}, {"3;4", 400}, {"M", 400 + kBound - 1}, {"k", 500 + kBound}},
       {Click{2, 2}, Plain('k')}},
      {"SGR release after a pause, then a key", {{"\033[<0;13;4", 0}, {"mk", 300}}, {Plain('k')}},
      {"X10, a pause after the prefix", {{"\033[M", 0}, {" ++", 30}}, {Click{1, 9}}},
      {"X10, a pause before the last byte", {{"\033[M +", 0}, {"+", kBound - 1}}, {Click{1, 9}}},
      {"X10 wheel after a pause", {{"\033[M`", 0}, {"++k", 100}}, {Plain('k')}},
      // Beyond the bound the report is cut off: nothing of it, and what
      // comes after is read as it is.
      {"X10 cut off", {{"\033[M +", 20}}, {}},
      {"SGR cut off, its rest late, then keys",
       {{"\033[<0;1", 0}, {"1;3M", kBound}, {"k", kBound + 1}},
       {Plain('k')}},
      {"X10 cut off, its rest late, then keys",
       {{"\033[M ", 0}, {"++", kBound}, {"k", kBound + 1}},
       {Plain('k')}},
      // An Esc key, then the bytes of a report: the Esc first, as ever.
      {"Esc, then a report", {{"\033", 0}, {"\033[<0;11;3M", 30}}, {Plain(27), Click{1, 1}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder = DecoderFor(kXterm);
    decoder.SetLayout(Playfield());
    EXPECT_EQ(Decode(decoder, c.chunks, c.chunks.back().at + 10 * kBound), c.expected) << c.name;
  }
}

TEST(KeyDecoder, AReportBrokenByAByteOutsideItsSyntaxEndsBeforeIt) {
  // ESC [ < and a byte no control sequence holds: the report is over, and
  // the byte is read on its own (as after any broken sequence).
  struct Case {
    std::string bytes;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"\033[<\x01z", {Plain(1), Plain('z')}},
      {"\033[<\x1bz", {Plain(27), Plain('z')}},
      {"\033[<\x7fz", {Plain(8), Plain('z')}},
      {"\033[<\xf0z", {Plain('z')}},
      {"\033[<\x80z", {Plain('z')}},
      {"\033[<0;11;3\rz", {Plain(13), Plain('z')}},
      {"\033[<", {}},
      {"\033[<" + std::string(300, '1') + "M", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder = DecoderFor(kXterm);
    decoder.SetLayout(Playfield());
    EXPECT_EQ(Decode(decoder, {{c.bytes, 0}}, 10 * KeyDecoder::kSequenceDelay), c.expected)
        << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, DeadlineIsWhenHeldBytesTimeOut) {
  KeyDecoder decoder = DecoderFor(kXterm);
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\033", 100);
  EXPECT_EQ(decoder.Next(100), std::nullopt);
  EXPECT_EQ(decoder.Deadline(), 100 + KeyDecoder::kEscapeDelay);
  EXPECT_EQ(decoder.Next(*decoder.Deadline()), Input(Plain(kKeyEsc)));
  EXPECT_TRUE(decoder.Empty());
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\033[<0;", 200);
  EXPECT_EQ(decoder.Deadline(), 200 + KeyDecoder::kSequenceDelay);
  EXPECT_EQ(decoder.Next(199 + KeyDecoder::kSequenceDelay), std::nullopt);
  EXPECT_FALSE(decoder.Empty());
  EXPECT_EQ(decoder.Next(200 + KeyDecoder::kSequenceDelay), std::nullopt);
  EXPECT_TRUE(decoder.Empty());
}

TEST(KeyDecoder, ALongPasteArrivesWholeAndInOrder) {
  std::string paste;
  for (int i = 0; i < 200; ++i) paste += "abcdefghij";
  const Keys keys = Decode(kXterm, paste + "\033[A");
  ASSERT_EQ(keys.size(), paste.size() + 1);
  for (size_t i = 0; i < paste.size(); ++i)
    EXPECT_EQ(keys[i], Input(Plain(static_cast<uint8_t>(paste[i]))));
  EXPECT_EQ(keys.back(), Input(Scan(kScanUp)));
}

TEST(KeyDecoder, ASingleByteLocaleReadsItsOwnCharacterSet) {
  KeyDecoder decoder = DecoderFor(kXterm);
  std::array<char32_t, 128> latin1{};
  for (size_t i = 0; i < latin1.size(); ++i) latin1[i] = static_cast<char32_t>(0x80 + i);
  decoder.SetSingleByteCharset(latin1);
  EXPECT_EQ(Decode(decoder, {{"\xE9\xFC\xA4q", 0}}, 0),
            (Keys{Plain(0x82), Plain(0x81), Plain('q')}));  // é ü, no ¤ in the code page
}

// Everything a terminal or a program printing to it can send that starts
// with ESC: control sequences, strings and escape sequences. None is a key
// unless it is a key's; the keys around it stay as they are.
TEST(KeyDecoder, StringsAndSequencesOfTheGrammarGiveNoKey) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"OSC ended by BEL", "\033]2;wasd\ay", {Plain('y')}},
      {"OSC ended by ST", "\033]11;rgb:0000/0000/0000\033\\y", {Plain('y')}},
      {"DCS", "\033P1$r0;1m\033\\y", {Plain('y')}},
      {"APC (kitty's graphics answer)", "\033_Gi=1;OK\033\\y", {Plain('y')}},
      {"PM", "\033^yes\033\\y", {Plain('y')}},
      {"SOS", "\033Xy y y\ay", {Plain('y')}},
      {"a string with UTF-8 in it", "\033]2;caf\xC3\xA9\ay", {Plain('y')}},
      {"a string cancelled by CAN", "\033]2;ab\x18y", {Plain('y')}},
      {"a string broken by a Return", "\033]2;ab\ry", {Plain(kKeyReturn), Plain('y')}},
      {"a string broken by an Esc and a key", "\033]2;ab\033y", {Plain(kKeyEsc), Plain('y')}},
      {"a string broken by an arrow", "\033]2;ab\033[A", {Scan(kScanUp)}},
      {"two strings back to back", "\033]2;a\a\033P+q\033\\y", {Plain('y')}},
      {"a CSI with intermediate bytes", "\033[2 qy", {Plain('y')}},
      {"an invalid CSI still ends at its final byte", "\033[1 2Ay", {Plain('y')}},
      {"a cursor position report is not F3", "\033[1;5Ry", {Plain('y')}},
      {"device attributes", "\033[?62;22cy", {Plain('y')}},
      {"keyboard protocol flags", "\033[?1uy", {Plain('y')}},
      {"Esc, then a byte that starts no sequence", "\033y", {Plain(kKeyEsc), Plain('y')}},
      {"the linux console's F1", "\033[[Ay", {Scan(kScanF1), Plain('y')}},
      {"a CSI too long to be one, dropped as it comes",
       "\033[" + std::string(1000, '1') + "Ay",
       {Plain('y')}},
      {"a string too long to be one, dropped as it comes",
       "\033]2;" + std::string(10000, 'w') + "\ay",
       {Plain('y')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(kXterm, c.bytes), c.expected) << c.name;
    // In pieces of any size, at once: the same.
    for (size_t piece : {size_t{1}, size_t{3}}) {
      KeyDecoder decoder = DecoderFor(kXterm);
      std::vector<Chunk> chunks;
      for (size_t i = 0; i < c.bytes.size(); i += piece)
        chunks.push_back({c.bytes.substr(i, piece), 0});
      EXPECT_EQ(Decode(decoder, chunks, 1000), c.expected) << c.name << ", pieces of " << piece;
    }
  }
}

// A key's sequence cut anywhere past its ESC, the rest after any pause a
// slow link makes, up to the sequence delay: the key, never letters. Cut
// right after the ESC, the pause decides (an Esc key pressed before a
// key), except with the kitty protocol, whose Esc key is a sequence.
TEST(KeyDecoder, AKeySplitAnywhereIsThatKeyAfterAnyPause) {
  struct Sequence {
    const char* name;
    std::string bytes;
    Input key;
    bool keyboard_protocol;
  };
  const std::vector<Sequence> sequences = {
      {"Left, CSI", "\033[D", Scan(kScanLeft), false},
      {"Up, SS3", "\033OA", Scan(kScanUp), false},
      {"Shift-Up", "\033[1;2A", Scan(kScanUp), false},
      {"F5", "\033[15~", Scan(kScanF5), false},
      {"an SGR click", "\033[<0;11;3M", Click{1, 1}, false},
      {"Esc in the kitty protocol", "\033[27u", Plain(kKeyEsc), true},
      {"Ctrl-Q in the kitty protocol", "\033[113;5u", Plain(ControlCode('q')), true},
  };
  const Millis pauses[] = {1, 24, 25, 40, 300, 3000, KeyDecoder::kSequenceDelay - 1};
  for (const Sequence& s : sequences) {
    for (size_t cut = s.keyboard_protocol ? 1 : 2; cut < s.bytes.size(); ++cut) {
      for (const Millis pause : pauses) {
        KeyDecoder decoder = DecoderFor(kXterm);
        decoder.SetLayout(Playfield());
        decoder.SetKeyboardProtocol(s.keyboard_protocol);
        const Keys keys =
            Decode(decoder, {{s.bytes.substr(0, cut), 0}, {s.bytes.substr(cut) + "k", pause}},
                   pause + 10000);
        EXPECT_EQ(keys, (Keys{s.key, Plain('k')}))
            << s.name << ", cut at " << cut << ", " << pause << " ms";
      }
      // Past the delay the prefix is dropped, and the rest with it.
      KeyDecoder decoder = DecoderFor(kXterm);
      decoder.SetLayout(Playfield());
      decoder.SetKeyboardProtocol(s.keyboard_protocol);
      const Millis late = KeyDecoder::kSequenceDelay;
      EXPECT_EQ(Decode(decoder,
                       {{s.bytes.substr(0, cut), 0}, {s.bytes.substr(cut), late}, {"k", late + 1}},
                       late + 10000),
                Keys{Plain('k')})
          << s.name << ", cut at " << cut << ", late";
    }
  }
}

// Each kind of string, cut anywhere and its rest late: nothing of it, the
// key after it as it is.
TEST(KeyDecoder, AStringSplitAnywhereGivesNothing) {
  const std::string strings[] = {"\033]2;wasd\a", "\033P1$r0m\033\\", "\033_Gi=1;OK\033\\",
                                 "\033^yes\a", "\033Xy\033\\"};
  for (const std::string& string : strings) {
    for (size_t cut = 2; cut < string.size(); ++cut) {
      for (const Millis pause :
           {Millis{1}, Millis{40}, Millis{3000}, KeyDecoder::kSequenceDelay, Millis{60000}}) {
        KeyDecoder decoder = DecoderFor(kXterm);
        const Keys keys = Decode(decoder,
                                 {{string.substr(0, cut), 0},
                                  {string.substr(cut), pause},
                                  {"k", pause + KeyDecoder::kEscapeDelay}},
                                 pause + 10000);
        EXPECT_EQ(keys, Keys{Plain('k')})
            << testing::PrintToString(string) << ", cut at " << cut << ", " << pause << " ms";
      }
    }
  }
}

// The keys of the kitty keyboard protocol with "disambiguate" (flag 1), and
// xterm's modified keys, which share its form.
TEST(KeyDecoder, KittyProtocolKeysBecomePcCodes) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"Esc", "\033[27u", {Plain(kKeyEsc)}},
      {"Esc with Shift", "\033[27;2u", {Plain(kKeyEsc)}},
      {"Return with Ctrl", "\033[13;5u", {Plain(kKeyReturn)}},
      {"Shift-Tab", "\033[9;2u", {Scan(kScanShiftTab)}},
      {"Backspace with Alt", "\033[127;3u", {Plain(kKeyBackspace)}},
      {"Ctrl-A", "\033[97;5u", {Plain(ControlCode('a'))}},
      {"Ctrl-Shift-Z", "\033[122;6u", {Plain(ControlCode('z'))}},
      {"Ctrl-J is the line feed", "\033[106;5u", {Plain(ControlCode('j'))}},
      {"Alt-w is w", "\033[119;3u", {Plain('w')}},
      {"Alt-Shift-w is W", "\033[119;4u", {Plain('W')}},
      {"Ctrl-1 is 1", "\033[49;5u", {Plain('1')}},
      {"Alt with e acute", "\033[233;3u", {Plain(0x82)}},
      {"a release gives nothing", "\033[97;5:3u", {}},
      {"a repeat is the key", "\033[97;5:2u", {Plain(ControlCode('a'))}},
      {"keypad 8 with Num Lock", "\033[57407u", {Plain('8')}},
      {"keypad Enter", "\033[57414u", {Plain(kKeyReturn)}},
      {"keypad 8 without Num Lock", "\033[57419u", {Scan(kScanUp)}},
      {"keypad 5 without Num Lock", "\033[57427u", {Scan(kScanKeypadCentre)}},
      {"F13 is Shift-F1", "\033[57376u", {Scan(FunctionKeyScan(1, true))}},
      {"Caps Lock alone gives nothing", "\033[57358u", {}},
      {"a left Shift alone gives nothing", "\033[57441u", {}},
      {"a key past the table", "\033[57455u", {}},
      {"a control code gives nothing", "\033[3u", {}},
      {"Ctrl-Left", "\033[1;5D", {Scan(kScanLeft)}},
      {"Alt-Home", "\033[1;3H", {Scan(kScanHome)}},
      {"Ctrl-F1", "\033[1;5P", {Scan(kScanF1)}},
      {"Shift-F4", "\033[1;2S", {Scan(FunctionKeyScan(4, true))}},
      {"Ctrl-Delete", "\033[3;5~", {Scan(kScanDelete)}},
      {"Shift-F12", "\033[24;2~", {Scan(kScanShiftF12)}},
      {"F3 as kitty sends it", "\033[R", {Scan(kScanF3)}},
      {"Shift-F3 with the protocol", "\033[1;2R", {Scan(FunctionKeyScan(3, true))}},
      {"F3 in the VT220's form", "\033[13~", {Scan(kScanF3)}},
      {"an unknown tilde key", "\033[99~", {}},
      {"too many fields", "\033[97;5;1;1u", {}},
      {"a byte no field holds", "\033[9=;5u", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder = DecoderFor(kXterm);
    decoder.SetKeyboardProtocol(true);
    EXPECT_EQ(Decode(decoder, {{c.bytes + "y", 0}}, 1000), [&] {
      Keys keys = c.expected;
      keys.push_back(Plain('y'));
      return keys;
    }()) << c.name;
  }
}

TEST(KeyDecoder, TheTerminalsAnswersAreNoted) {
  struct Case {
    const char* name;
    std::string bytes;
    bool flags;
    bool attributes;
  };
  const std::vector<Case> cases = {
      {"kitty's", "\033[?0u\033[?62;c", true, true},
      {"a terminal without the protocol", "\033[?64;1;2;6;9;15;22c", false, true},
      {"split", "\033[?", false, false},
      {"a key is no answer", "\033[1u\033[c", false, false},
      {"flags after the attributes are no answer", "\033[?62;c\033[?1u", false, true},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder = DecoderFor(kXterm);
    EXPECT_EQ(Decode(decoder, {{c.bytes, 0}}, 1), Keys{}) << c.name;
    EXPECT_EQ(decoder.KeyboardFlagsAnswered(), c.flags) << c.name;
    EXPECT_EQ(decoder.DeviceAttributesAnswered(), c.attributes) << c.name;
  }
}

TEST(KeyDecoder, WithTheKittyProtocolALoneEscIsNoKey) {
  KeyDecoder decoder = DecoderFor(kXterm);
  decoder.SetKeyboardProtocol(true);
  decoder.Feed("\033", 0);
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeDelay), std::nullopt);
  EXPECT_EQ(decoder.Deadline(), KeyDecoder::kSequenceDelay);
  EXPECT_EQ(decoder.Next(KeyDecoder::kSequenceDelay), std::nullopt);
  EXPECT_TRUE(decoder.Empty());
}

}  // namespace
}  // namespace zq::terminal
