// The terminal's input decoder: bytes, with the times they arrive, to the
// PC's keys. Tables of byte strings, as xterm, tmux, the linux console and
// mismatched terminal descriptions send them.
#include "console/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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
      {"Up", &kXterm, "\033OA", {Scan(72)}},
      {"Down", &kXterm, "\033OB", {Scan(80)}},
      {"Left", &kXterm, "\033OD", {Scan(75)}},
      {"Right", &kXterm, "\033OC", {Scan(77)}},
      {"Shift-Up", &kXterm, "\033[1;2A", {Scan(72)}},
      {"Shift-Right", &kXterm, "\033[1;2C", {Scan(77)}},
      {"F1", &kXterm, "\033OP", {Scan(59)}},
      {"F5", &kXterm, "\033[15~", {Scan(63)}},
      {"F6", &kXterm, "\033[17~", {Scan(64)}},
      {"F10", &kXterm, "\033[21~", {Scan(68)}},
      {"F11", &kXterm, "\033[23~", {Scan(133)}},
      {"F12", &kXterm, "\033[24~", {Scan(134)}},
      {"Shift-F1 (F13)", &kXterm, "\033[1;2P", {Scan(84)}},
      {"Shift-F10 (F22)", &kXterm, "\033[21;2~", {Scan(93)}},
      {"Shift-F11 (F23)", &kXterm, "\033[23;2~", {Scan(135)}},
      {"Shift-F12 (F24)", &kXterm, "\033[24;2~", {Scan(136)}},
      {"Home", &kXterm, "\033OH", {Scan(71)}},
      {"End", &kXterm, "\033OF", {Scan(79)}},
      {"PgUp", &kXterm, "\033[5~", {Scan(73)}},
      {"PgDn", &kXterm, "\033[6~", {Scan(81)}},
      {"Insert", &kXterm, "\033[2~", {Scan(82)}},
      {"Delete", &kXterm, "\033[3~", {Scan(83)}},
      {"Shift-Home", &kXterm, "\033[1;2H", {Scan(71)}},
      {"Shift-Delete", &kXterm, "\033[3;2~", {Scan(83)}},
      {"keypad 5", &kXterm, "\033OE", {Scan(76)}},
      {"Shift-Tab", &kXterm, "\033[Z", {Scan(15)}},
      {"keypad Enter", &kXterm, "\033OM", {Plain(13)}},
      {"keypad 7", &kVt100, "\033Oq", {Scan(71)}},
      {"keypad 9", &kVt100, "\033Os", {Scan(73)}},
      {"keypad 5 (vt100)", &kVt100, "\033Or", {Scan(76)}},
      {"keypad 1", &kVt100, "\033Op", {Scan(79)}},
      {"keypad 3", &kVt100, "\033On", {Scan(81)}},
      {"Find (ESC [1~ on some terminals)", &kFindSelect, "\033[1~", {Scan(71)}},
      {"Select (ESC [4~ on some terminals)", &kFindSelect, "\033[4~", {Scan(79)}},
      {"linux console F1", &kLinux, "\033[[A", {Scan(59)}},
      {"linux console F5", &kLinux, "\033[[E", {Scan(63)}},
      {"linux console keypad 5", &kLinux, "\033[G", {Scan(76)}},
      // Sequences a mismatched description leaves to the common ones.
      {"xterm's arrow under vt100", &kVt100, "\033[A", {Scan(72)}},
      {"xterm's F6 under vt100", &kVt100, "\033[17~", {Scan(64)}},
      {"linux F2 under xterm", &kXterm, "\033[[B", {Scan(60)}},
      {"rxvt Home under xterm", &kXterm, "\033[7~", {Scan(71)}},
      {"application keypad 8", &kXterm, "\033Ox", {Plain('8')}},
      {"application keypad +", &kXterm, "\033Ok", {Plain('+')}},
      {"application keypad =", &kXterm, "\033OX", {Plain('=')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(*c.description, c.bytes), c.expected) << c.name;
}

TEST(KeyDecoder, EveryPcKeyOfTheCapabilitiesTable) {
  // The capabilities that stand for each PC key, as the table names them.
  const std::map<std::string, KeyEvent> expected = {
      {"kcuu1", Scan(72)}, {"kri", Scan(72)},  {"kcud1", Scan(80)}, {"kind", Scan(80)},
      {"kcub1", Scan(75)}, {"kLFT", Scan(75)}, {"kcuf1", Scan(77)}, {"kRIT", Scan(77)},
      {"kf1", Scan(59)},   {"kf10", Scan(68)}, {"kf11", Scan(133)}, {"kf12", Scan(134)},
      {"kf13", Scan(84)},  {"kf22", Scan(93)}, {"kf23", Scan(135)}, {"kf24", Scan(136)},
      {"khome", Scan(71)}, {"ka1", Scan(71)},  {"kfnd", Scan(71)},  {"kend", Scan(79)},
      {"kc1", Scan(79)},   {"kslt", Scan(79)}, {"kpp", Scan(73)},   {"ka3", Scan(73)},
      {"knp", Scan(81)},   {"kc3", Scan(81)},  {"kb2", Scan(76)},   {"kich1", Scan(82)},
      {"kdch1", Scan(83)}, {"kcbt", Scan(15)}, {"kent", Plain(13)}, {"kbs", Plain(8)},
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
      {"Return", "\r", {Plain(13)}},
      {"Return as LF", "\n", {Plain(13)}},
      {"Tab", "\t", {Plain(9)}},
      {"Backspace as DEL", "\177", {Plain(8)}},
      {"Backspace as BS", "\b", {Plain(8)}},
      {"Ctrl-A", "\001", {Plain(1)}},
      {"Ctrl-S and Ctrl-Q are keys like others", "\023\021", {Plain(19), Plain(17)}},
      {"NUL", std::string("\0", 1), {}},
      {"space", " ", {Plain(32)}},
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
      {"Ctrl-Up", "\033[1;5Am", {Plain('m')}},
      {"an SS3 nobody sends", "\033Ozm", {Plain('m')}},
      {"a private CSI", "\033[?1;2cm", {Plain('m')}},
      {"mouse report off the screen, X10 encoding", "\033[M !!m", {Plain('m')}},
      {"mouse report off the screen, SGR encoding", "\033[<0;10;5Mm", {Plain('m')}},
      {"a CSI broken by a control byte", "\033[1\rm", {Plain(13), Plain('m')}},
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
      {"then it is the Esc key", {{"\033", 0}}, KeyDecoder::kEscapeDelay, {Plain(27)}},
      {"Esc, then a letter at once", {{"\033x", 0}}, 0, {Plain(27), Plain('x')}},
      {"Esc twice, then an arrow", {{"\033\033[A", 0}}, 0, {Plain(27), Scan(72)}},
      {"Esc and the next key a moment later",
       {{"\033", 0}, {"y", 40}},
       40,
       {Plain(27), Plain('y')}},
      {"a sequence split between reads", {{"\033[1", 0}, {"5~", 5}}, 5, {Scan(63)}},
      {"a prefix of a known sequence waits", {{"\033[1", 0}}, 10, {}},
      {"a sequence cut off is dropped whole", {{"\033[1", 0}}, 100, {}},
      {"and what comes after counts again", {{"\033[1", 0}, {"k", 100}}, 100, {Plain('k')}},
      {"an SS3 cut off", {{"\033O", 0}}, 100, {}},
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
  constexpr Millis kBound = KeyDecoder::kMouseReportDelay;
  const std::vector<Case> cases = {
      {"SGR, at once", {{"\033[<0;1", 0}, {"1;3M", 2}}, {Click{1, 1}}},
      {"SGR, a pause after the prefix", {{"\033[<", 0}, {"0;11;3M", 30}}, {Click{1, 1}}},
      {"SGR, a pause in the numbers", {{"\033[<0;", 0}, {"24;68M", 30}}, {}},
      {"SGR, pauses everywhere",
       {{"\033[<", 0}, {"0;1", 40}, {"3;4", 400}, {"M", 400 + kBound - 1}, {"k", 3000}},
       {Click{2, 2}, Plain('k')}},
      {"SGR release after a pause, then a key", {{"\033[<0;13;4", 0}, {"mk", 300}}, {Plain('k')}},
      {"X10, a pause after the prefix", {{"\033[M", 0}, {" ++", 30}}, {Click{1, 9}}},
      {"X10, a pause before the last byte", {{"\033[M +", 0}, {"+", kBound - 1}}, {Click{1, 9}}},
      {"X10 wheel after a pause", {{"\033[M`", 0}, {"++k", 100}}, {Plain('k')}},
      // Beyond the bound the report is cut off: nothing of it, and what
      // comes after is read as it is.
      {"X10 cut off", {{"\033[M +", 20}}, {}},
      {"SGR cut off, then keys", {{"\033[<0;1", 0}, {"k", kBound}}, {Plain('k')}},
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
    EXPECT_EQ(Decode(decoder, {{c.bytes, 0}}, 10 * KeyDecoder::kMouseReportDelay), c.expected)
        << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, DeadlineIsWhenHeldBytesTimeOut) {
  KeyDecoder decoder = DecoderFor(kXterm);
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\033", 100);
  EXPECT_EQ(decoder.Next(100), std::nullopt);
  EXPECT_EQ(decoder.Deadline(), 100 + KeyDecoder::kEscapeDelay);
  EXPECT_EQ(decoder.Next(*decoder.Deadline()), Input(Plain(27)));
  EXPECT_TRUE(decoder.Empty());
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\033[<0;", 200);
  EXPECT_EQ(decoder.Deadline(), 200 + KeyDecoder::kMouseReportDelay);
  EXPECT_EQ(decoder.Next(199 + KeyDecoder::kMouseReportDelay), std::nullopt);
  EXPECT_FALSE(decoder.Empty());
  EXPECT_EQ(decoder.Next(200 + KeyDecoder::kMouseReportDelay), std::nullopt);
  EXPECT_TRUE(decoder.Empty());
}

TEST(KeyDecoder, ALongPasteArrivesWholeAndInOrder) {
  std::string paste;
  for (int i = 0; i < 200; ++i) paste += "abcdefghij";
  const Keys keys = Decode(kXterm, paste + "\033[A");
  ASSERT_EQ(keys.size(), paste.size() + 1);
  for (size_t i = 0; i < paste.size(); ++i)
    EXPECT_EQ(keys[i], Input(Plain(static_cast<uint8_t>(paste[i]))));
  EXPECT_EQ(keys.back(), Input(Scan(72)));
}

TEST(KeyDecoder, ASingleByteLocaleReadsItsOwnCharacterSet) {
  KeyDecoder decoder = DecoderFor(kXterm);
  std::array<char32_t, 128> latin1{};
  for (size_t i = 0; i < latin1.size(); ++i) latin1[i] = static_cast<char32_t>(0x80 + i);
  decoder.SetSingleByteCharset(latin1);
  EXPECT_EQ(Decode(decoder, {{"\xE9\xFC\xA4q", 0}}, 0),
            (Keys{Plain(0x82), Plain(0x81), Plain('q')}));  // é ü, no ¤ in the code page
}

}  // namespace
}  // namespace zq::terminal
