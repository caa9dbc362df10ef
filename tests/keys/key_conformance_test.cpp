// One key means the same in every back end: each row is a key a user
// presses, told in each back end's own terms (the bytes a terminal sends,
// SDL's key and text events, the browser's keydown), and the codes the game
// then reads with GetKey. Every back end's mapping runs on every row.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/terminal/key_decoder.h"
#include "backends/web/key_map.h"
#include "console/keys.h"
#ifdef ZQ_HAVE_SDL
#include "backends/sdl/sdl_keys.h"
#endif

namespace zq {
namespace {

using Codes = std::vector<uint8_t>;

// What GetKey hands out for a back end's key: an extended key as two codes.
void AppendCodes(const KeyEvent& key, Codes& codes) {
  if (key.extended) codes.push_back(kExtendedKey);
  codes.push_back(key.code);
}

// The terminal: xterm's terminfo entry for the keys it describes, as
// ncurses's `keypad` mode has xterm send them.
const std::map<std::string, std::string> kXtermCapabilities = {
    {"kcuu1", "\033OA"},    {"kcud1", "\033OB"},    {"kcub1", "\033OD"},    {"kcuf1", "\033OC"},
    {"kri", "\033[1;2A"},   {"kind", "\033[1;2B"},  {"kLFT", "\033[1;2D"},  {"kRIT", "\033[1;2C"},
    {"kf1", "\033OP"},      {"kf2", "\033OQ"},      {"kf3", "\033OR"},      {"kf4", "\033OS"},
    {"kf5", "\033[15~"},    {"kf6", "\033[17~"},    {"kf7", "\033[18~"},    {"kf8", "\033[19~"},
    {"kf9", "\033[20~"},    {"kf10", "\033[21~"},   {"kf11", "\033[23~"},   {"kf12", "\033[24~"},
    {"kf13", "\033[1;2P"},  {"kf14", "\033[1;2Q"},  {"kf15", "\033[1;2R"},  {"kf16", "\033[1;2S"},
    {"kf17", "\033[15;2~"}, {"kf18", "\033[17;2~"}, {"kf19", "\033[18;2~"}, {"kf20", "\033[19;2~"},
    {"kf21", "\033[20;2~"}, {"kf22", "\033[21;2~"}, {"kf23", "\033[23;2~"}, {"kf24", "\033[24;2~"},
    {"khome", "\033OH"},    {"kend", "\033OF"},     {"kpp", "\033[5~"},     {"knp", "\033[6~"},
    {"kich1", "\033[2~"},   {"kdch1", "\033[3~"},   {"kb2", "\033OE"},      {"kcbt", "\033[Z"},
    {"kent", "\033OM"},     {"kbs", "\177"},
};

// With the kitty keyboard protocol's "disambiguate" flag on, the terminal
// sends the same keys in its own form.
Codes TerminalCodes(const std::string& bytes, bool keyboard_protocol = false) {
  terminal::KeyDecoder decoder(terminal::KeySequencesOf([](const char* name) {
    const auto found = kXtermCapabilities.find(name);
    return found == kXtermCapabilities.end() ? std::string() : found->second;
  }));
  decoder.SetKeyboardProtocol(keyboard_protocol);
  decoder.Feed(bytes, 0);
  Codes codes;
  // Long after the bytes came: a lone Esc is the Esc key by then.
  while (auto input = decoder.Next(terminal::KeyDecoder::kSequenceDelay)) {
    if (const auto* key = std::get_if<KeyEvent>(&*input)) AppendCodes(*key, codes);
  }
  return codes;
}

// The window: the key's press, then the text SDL gives for it, if any.
struct SdlPress {
  SdlPress(int scancode_, int32_t sym_, uint16_t mod_ = 0, std::string text_ = "")
      : scancode(scancode_), sym(sym_), mod(mod_), text(std::move(text_)) {}
  int scancode;
  int32_t sym;
  uint16_t mod;
  std::string text;
};

#ifdef ZQ_HAVE_SDL
Codes WindowCodes(const SdlPress& press) {
  SDL_Keysym keysym{};
  keysym.scancode = static_cast<SDL_Scancode>(press.scancode);
  keysym.sym = press.sym;
  keysym.mod = press.mod;
  Codes codes;
  if (auto key = KeyForKeyDown(keysym)) AppendCodes(*key, codes);
  std::vector<KeyEvent> typed;
  KeysForText(press.text, typed);
  for (const KeyEvent& key : typed) AppendCodes(key, codes);
  return codes;
}
#endif

// The page: one keydown event.
struct DomPress {
  DomPress(std::string key_, std::string code_, bool ctrl_ = false, bool shift_ = false)
      : key(std::move(key_)), code(std::move(code_)), ctrl(ctrl_), shift(shift_) {}
  std::string key;
  std::string code;
  bool ctrl;
  bool shift;
};

Codes PageCodes(const DomPress& press) {
  const KeyDecision decision =
      MapKeyDown(DomKey{press.key, press.code, press.ctrl, false, press.shift, false});
  Codes codes;
  if (decision.key) AppendCodes(*decision.key, codes);
  return codes;
}

struct Row {
  std::string what;
  std::string terminal;
  SdlPress window;
  DomPress page;
  Codes codes;
};

#ifdef ZQ_HAVE_SDL
constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kNum = KMOD_NUM;
#define ZQ_SDL(scancode, sym) SDL_SCANCODE_##scancode, SDLK_##sym
#else
constexpr uint16_t kShift = 0, kCtrl = 0, kNum = 0;
#define ZQ_SDL(scancode, sym) 0, 0
#endif

Codes Scan(uint8_t scan) { return {kExtendedKey, scan}; }

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"Up", "\033OA", {ZQ_SDL(UP, UP)}, {"ArrowUp", "ArrowUp"}, Scan(kScanUp)},
      {"Down", "\033OB", {ZQ_SDL(DOWN, DOWN)}, {"ArrowDown", "ArrowDown"}, Scan(kScanDown)},
      {"Left", "\033OD", {ZQ_SDL(LEFT, LEFT)}, {"ArrowLeft", "ArrowLeft"}, Scan(kScanLeft)},
      {"Right", "\033OC", {ZQ_SDL(RIGHT, RIGHT)}, {"ArrowRight", "ArrowRight"}, Scan(kScanRight)},
      {"Shift+Up",
       "\033[1;2A",
       {ZQ_SDL(UP, UP), kShift},
       {"ArrowUp", "ArrowUp", false, true},
       Scan(kScanUp)},
      {"Home", "\033OH", {ZQ_SDL(HOME, HOME)}, {"Home", "Home"}, Scan(kScanHome)},
      {"End", "\033OF", {ZQ_SDL(END, END)}, {"End", "End"}, Scan(kScanEnd)},
      {"PgUp", "\033[5~", {ZQ_SDL(PAGEUP, PAGEUP)}, {"PageUp", "PageUp"}, Scan(kScanPageUp)},
      {"PgDn",
       "\033[6~",
       {ZQ_SDL(PAGEDOWN, PAGEDOWN)},
       {"PageDown", "PageDown"},
       Scan(kScanPageDown)},
      {"Insert", "\033[2~", {ZQ_SDL(INSERT, INSERT)}, {"Insert", "Insert"}, Scan(kScanInsert)},
      {"Delete", "\033[3~", {ZQ_SDL(DELETE, DELETE)}, {"Delete", "Delete"}, Scan(kScanDelete)},
      {"keypad 8, Num Lock off",
       "\033OA",
       {ZQ_SDL(KP_8, KP_8)},
       {"ArrowUp", "Numpad8"},
       Scan(kScanUp)},
      {"keypad 5, Num Lock off",
       "\033OE",
       {ZQ_SDL(KP_5, KP_5)},
       {"Clear", "Numpad5"},
       Scan(kScanKeypadCentre)},
      {"keypad 8, Num Lock on", "8", {ZQ_SDL(KP_8, KP_8), kNum, "8"}, {"8", "Numpad8"}, {'8'}},
      {"keypad Enter",
       "\033OM",
       {ZQ_SDL(KP_ENTER, KP_ENTER)},
       {"Enter", "NumpadEnter"},
       {kKeyReturn}},
      {"Return", "\r", {ZQ_SDL(RETURN, RETURN)}, {"Enter", "Enter"}, {kKeyReturn}},
      {"Backspace",
       "\177",
       {ZQ_SDL(BACKSPACE, BACKSPACE)},
       {"Backspace", "Backspace"},
       {kKeyBackspace}},
      {"Tab", "\t", {ZQ_SDL(TAB, TAB)}, {"Tab", "Tab"}, {kKeyTab}},
      {"Shift+Tab",
       "\033[Z",
       {ZQ_SDL(TAB, TAB), kShift},
       {"Tab", "Tab", false, true},
       Scan(kScanShiftTab)},
      {"Esc", "\033", {ZQ_SDL(ESCAPE, ESCAPE)}, {"Escape", "Escape"}, {kKeyEsc}},
      {"w", "w", {ZQ_SDL(W, w), 0, "w"}, {"w", "KeyW"}, {'w'}},
      {"Shift+W", "W", {ZQ_SDL(W, w), kShift, "W"}, {"W", "KeyW", false, true}, {'W'}},
      {"Space", " ", {ZQ_SDL(SPACE, SPACE), 0, " "}, {" ", "Space"}, {' '}},
      {"e acute", "\xC3\xA9", {ZQ_SDL(2, 2), 0, "\xC3\xA9"}, {"\xC3\xA9", "Digit2"}, {0x82}},
      {"euro sign, not in the code page",
       "\xE2\x82\xAC",
       {ZQ_SDL(E, e), 0, "\xE2\x82\xAC"},
       {"\xE2\x82\xAC", "KeyE"},
       {}},
      // Ctrl with a letter: its control code, as the PC gives it. (Ctrl+C
      // is the break where a back end has it; Ctrl+J is below.)
      {"Ctrl+A", "\x01", {ZQ_SDL(A, a), kCtrl}, {"a", "KeyA", true}, {ControlCode('a')}},
      {"Ctrl+M", "\r", {ZQ_SDL(M, m), kCtrl}, {"m", "KeyM", true}, {kKeyReturn}},
      {"Ctrl+Q", "\x11", {ZQ_SDL(Q, q), kCtrl}, {"q", "KeyQ", true}, {ControlCode('q')}},
      {"Ctrl+Shift+Z",
       "\x1A",
       {ZQ_SDL(Z, z), static_cast<uint16_t>(kCtrl | kShift)},
       {"Z", "KeyZ", true, true},
       {ControlCode('z')}},
  };
  // F1-F12, and with Shift, as xterm sends them.
  const char* const f_keys[] = {"\033OP",   "\033OQ",   "\033OR",   "\033OS",
                                "\033[15~", "\033[17~", "\033[18~", "\033[19~",
                                "\033[20~", "\033[21~", "\033[23~", "\033[24~"};
  const char* const shift_f_keys[] = {"\033[1;2P",  "\033[1;2Q",  "\033[1;2R",  "\033[1;2S",
                                      "\033[15;2~", "\033[17;2~", "\033[18;2~", "\033[19;2~",
                                      "\033[20;2~", "\033[21;2~", "\033[23;2~", "\033[24;2~"};
  for (int n = 1; n <= 12; ++n) {
    const std::string name = "F" + std::to_string(n);
#ifdef ZQ_HAVE_SDL
    const auto scancode =
        static_cast<int>(n <= 10 ? SDL_SCANCODE_F1 + (n - 1) : SDL_SCANCODE_F11 + (n - 11));
    const int32_t sym = n <= 10 ? SDLK_F1 + (n - 1) : SDLK_F11 + (n - 11);
#else
    const int scancode = 0;
    const int32_t sym = 0;
#endif
    rows.push_back({name, f_keys[n - 1], {scancode, sym}, {name, name}, Scan(FunctionKeyScan(n))});
    rows.push_back({"Shift+" + name,
                    shift_f_keys[n - 1],
                    {scancode, sym, kShift},
                    {name, name, false, true},
                    Scan(FunctionKeyScan(n, true))});
  }
  return rows;
}

// Each row's key as a terminal with the kitty keyboard protocol (flag 1,
// "disambiguate") sends it: Esc, Ctrl and Alt keys and the keypad as
// CSI ... u, the others as before.
std::map<std::string, std::string> KittyBytes() {
  std::map<std::string, std::string> bytes = {
      {"Up", "\033[A"},
      {"Down", "\033[B"},
      {"Left", "\033[D"},
      {"Right", "\033[C"},
      {"Shift+Up", "\033[1;2A"},
      {"Home", "\033[H"},
      {"End", "\033[F"},
      {"PgUp", "\033[5~"},
      {"PgDn", "\033[6~"},
      {"Insert", "\033[2~"},
      {"Delete", "\033[3~"},
      {"keypad 8, Num Lock off", "\033[57419u"},
      {"keypad 5, Num Lock off", "\033[57427u"},
      {"keypad 8, Num Lock on", "\033[57407u"},
      {"keypad Enter", "\033[57414u"},
      {"Return", "\r"},
      {"Backspace", "\177"},
      {"Tab", "\t"},
      {"Shift+Tab", "\033[9;2u"},
      {"Esc", "\033[27u"},
      {"w", "w"},
      {"Shift+W", "W"},
      {"Space", " "},
      {"e acute", "\xC3\xA9"},
      {"euro sign, not in the code page", "\xE2\x82\xAC"},
      {"Ctrl+A", "\033[97;5u"},
      {"Ctrl+M", "\033[109;5u"},
      {"Ctrl+Q", "\033[113;5u"},
      {"Ctrl+Shift+Z", "\033[122;6u"},
  };
  const char* const f_keys[] = {"\033[P",   "\033[Q",   "\033[13~", "\033[S",
                                "\033[15~", "\033[17~", "\033[18~", "\033[19~",
                                "\033[20~", "\033[21~", "\033[23~", "\033[24~"};
  const char* const shift_f_keys[] = {"\033[1;2P",  "\033[1;2Q",  "\033[13;2~", "\033[1;2S",
                                      "\033[15;2~", "\033[17;2~", "\033[18;2~", "\033[19;2~",
                                      "\033[20;2~", "\033[21;2~", "\033[23;2~", "\033[24;2~"};
  for (int n = 1; n <= 12; ++n) {
    bytes["F" + std::to_string(n)] = f_keys[n - 1];
    bytes["Shift+F" + std::to_string(n)] = shift_f_keys[n - 1];
  }
  return bytes;
}

TEST(KeyConformance, EveryBackEndGivesTheGameTheSameCodes) {
  const std::map<std::string, std::string> kitty = KittyBytes();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(TerminalCodes(row.terminal), row.codes) << "terminal";
    const auto in_kitty = kitty.find(row.what);
    ASSERT_NE(in_kitty, kitty.end()) << "every row says what the kitty protocol sends";
    EXPECT_EQ(TerminalCodes(in_kitty->second, true), row.codes) << "terminal, kitty protocol";
#ifdef ZQ_HAVE_SDL
    EXPECT_EQ(WindowCodes(row.window), row.codes) << "window";
#endif
    EXPECT_EQ(PageCodes(row.page), row.codes) << "page";
  }
}

// Where a terminal cannot tell two keys apart: Ctrl+J sends the line feed
// that some terminals send for Return, so there it is Return; the window,
// the page and a terminal with the kitty protocol give the PC's line feed.
TEST(KeyConformance, CtrlJIsReturnOnlyWhereTheTerminalCannotTellThemApart) {
  EXPECT_EQ(TerminalCodes("\n"), Codes{kKeyReturn});
  EXPECT_EQ(TerminalCodes("\033[106;5u", true), Codes{ControlCode('j')});
#ifdef ZQ_HAVE_SDL
  EXPECT_EQ(WindowCodes({ZQ_SDL(J, j), kCtrl}), Codes{ControlCode('j')});
#endif
  EXPECT_EQ(PageCodes({"j", "KeyJ", true}), Codes{ControlCode('j')});
}

}  // namespace
}  // namespace zq
