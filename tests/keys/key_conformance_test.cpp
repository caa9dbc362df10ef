// One key means the same in every back end: each row is a key a user
// presses and the codes the game then reads with GetKey. Each back end is
// one mapping function that tells the press in its own terms (the bytes a
// terminal sends, SDL's key and text events, the browser's keydown) and runs
// its own decoding; every back end runs on every row but where a row names
// the back ends it holds for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A key as a user presses it, in no back end's terms: the key on the
// keyboard (named as the browser's KeyboardEvent.code names it), the text it
// types, if any, and the modifiers held.
struct Press {
  Press(std::string key_, std::string text_ = "", bool shift_ = false, bool ctrl_ = false,
        bool num_lock_ = false)
      : key(std::move(key_)),
        text(std::move(text_)),
        shift(shift_),
        ctrl(ctrl_),
        num_lock(num_lock_) {}
  std::string key;
  std::string text;
  bool shift;
  bool ctrl;
  bool num_lock;
};

// The letter of a "KeyA".."KeyZ", in lower case.
std::optional<char> Letter(const std::string& key) {
  if (key.size() == 4 && key.starts_with("Key") && key[3] >= 'A' && key[3] <= 'Z')
    return static_cast<char>(key[3] - 'A' + 'a');
  return std::nullopt;
}

// The n of "F1".."F12".
std::optional<int> FunctionKey(const std::string& key) {
  if (key.size() < 2 || key[0] != 'F') return std::nullopt;
  const int n = std::atoi(key.c_str() + 1);
  if (n < 1 || n > 12) return std::nullopt;
  return n;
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

// What xterm sends for a press: a control code for Ctrl with a letter, the
// text typed, a few keys' own bytes, else the key's capability (the
// keypad's with Num Lock off are the keys printed on them).
std::string TerminalBytes(const Press& p) {
  if (const auto letter = Letter(p.key); letter && p.ctrl)
    return std::string(1, static_cast<char>(ControlCode(static_cast<char32_t>(*letter))));
  if (!p.text.empty()) return p.text;
  const std::map<std::string, std::string> bytes = {
      {"Enter", "\r"}, {"Escape", "\033"}, {"Tab", p.shift ? "\033[Z" : "\t"}};
  if (const auto found = bytes.find(p.key); found != bytes.end()) return found->second;
  // The key's capability without Shift, and with it.
  const std::map<std::string, std::pair<std::string, std::string>> capabilities = {
      {"ArrowUp", {"kcuu1", "kri"}},    {"ArrowDown", {"kcud1", "kind"}},
      {"ArrowLeft", {"kcub1", "kLFT"}}, {"ArrowRight", {"kcuf1", "kRIT"}},
      {"Home", {"khome", ""}},          {"End", {"kend", ""}},
      {"PageUp", {"kpp", ""}},          {"PageDown", {"knp", ""}},
      {"Insert", {"kich1", ""}},        {"Delete", {"kdch1", ""}},
      {"Numpad8", {"kcuu1", ""}},       {"Numpad5", {"kb2", ""}},
      {"NumpadEnter", {"kent", ""}},    {"Backspace", {"kbs", ""}},
  };
  std::string name;
  if (const auto n = FunctionKey(p.key)) {
    name = "kf" + std::to_string(*n + (p.shift ? 12 : 0));
  } else if (const auto found = capabilities.find(p.key); found != capabilities.end()) {
    name = p.shift ? found->second.second : found->second.first;
  }
  const auto sequence = kXtermCapabilities.find(name);
  return sequence == kXtermCapabilities.end() ? std::string() : sequence->second;
}

Codes TerminalCodes(const Press& press) {
  const std::string bytes = TerminalBytes(press);
  EXPECT_FALSE(bytes.empty()) << press.key << " has no bytes in this table";
  terminal::KeyDecoder decoder(terminal::KeySequencesOf([](const char* name) {
    const auto found = kXtermCapabilities.find(name);
    return found == kXtermCapabilities.end() ? std::string() : found->second;
  }));
  decoder.Feed(bytes, 0);
  Codes codes;
  // Long after the bytes came: a lone Esc is the Esc key by then.
  while (auto input = decoder.Next(1000)) {
    if (const auto* key = std::get_if<KeyEvent>(&*input)) AppendCodes(*key, codes);
  }
  return codes;
}

#ifdef ZQ_HAVE_SDL
// The window: the key's press as SDL reports it (its scan code, its key
// code, the modifiers), then the text SDL gives for it, if any.
SDL_Keysym SdlKeysym(const Press& p) {
  const std::map<std::string, std::pair<SDL_Scancode, SDL_Keycode>> named = {
      {"ArrowUp", {SDL_SCANCODE_UP, SDLK_UP}},
      {"ArrowDown", {SDL_SCANCODE_DOWN, SDLK_DOWN}},
      {"ArrowLeft", {SDL_SCANCODE_LEFT, SDLK_LEFT}},
      {"ArrowRight", {SDL_SCANCODE_RIGHT, SDLK_RIGHT}},
      {"Home", {SDL_SCANCODE_HOME, SDLK_HOME}},
      {"End", {SDL_SCANCODE_END, SDLK_END}},
      {"PageUp", {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP}},
      {"PageDown", {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN}},
      {"Insert", {SDL_SCANCODE_INSERT, SDLK_INSERT}},
      {"Delete", {SDL_SCANCODE_DELETE, SDLK_DELETE}},
      {"Numpad8", {SDL_SCANCODE_KP_8, SDLK_KP_8}},
      {"Numpad5", {SDL_SCANCODE_KP_5, SDLK_KP_5}},
      {"NumpadEnter", {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}},
      {"Enter", {SDL_SCANCODE_RETURN, SDLK_RETURN}},
      {"Backspace", {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE}},
      {"Tab", {SDL_SCANCODE_TAB, SDLK_TAB}},
      {"Escape", {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}},
      {"Space", {SDL_SCANCODE_SPACE, SDLK_SPACE}},
      {"Digit2", {SDL_SCANCODE_2, SDLK_2}},
  };
  SDL_Keysym keysym{};
  if (const auto letter = Letter(p.key)) {
    keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (*letter - 'a'));
    keysym.sym = *letter;
  } else if (const auto n = FunctionKey(p.key)) {
    keysym.scancode = static_cast<SDL_Scancode>(n <= 10 ? SDL_SCANCODE_F1 + (*n - 1)
                                                        : SDL_SCANCODE_F11 + (*n - 11));
    keysym.sym = n <= 10 ? SDLK_F1 + (*n - 1) : SDLK_F11 + (*n - 11);
  } else if (const auto found = named.find(p.key); found != named.end()) {
    keysym.scancode = found->second.first;
    keysym.sym = found->second.second;
  } else {
    ADD_FAILURE() << p.key << " has no SDL key in this table";
  }
  keysym.mod = static_cast<uint16_t>((p.shift ? KMOD_LSHIFT : 0) | (p.ctrl ? KMOD_LCTRL : 0) |
                                     (p.num_lock ? KMOD_NUM : 0));
  return keysym;
}

Codes WindowCodes(const Press& press) {
  Codes codes;
  if (auto key = KeyForKeyDown(SdlKeysym(press))) AppendCodes(*key, codes);
  std::vector<KeyEvent> typed;
  KeysForText(press.text, typed);
  for (const KeyEvent& key : typed) AppendCodes(key, codes);
  return codes;
}
#endif

// The page: one keydown event, its `key` the text typed, the letter under
// Ctrl, or the key's own name (the keypad's with Num Lock off name the keys
// printed on them).
Codes PageCodes(const Press& p) {
  const std::map<std::string, std::string> printed = {
      {"Numpad8", "ArrowUp"}, {"Numpad5", "Clear"}, {"NumpadEnter", "Enter"}};
  std::string key = p.key;
  if (!p.text.empty()) {
    key = p.text;
  } else if (const auto letter = Letter(p.key)) {
    key = std::string(1, p.shift ? static_cast<char>(*letter - 'a' + 'A') : *letter);
  } else if (const auto found = printed.find(p.key); found != printed.end()) {
    key = found->second;
  }
  const KeyDecision decision = MapKeyDown(DomKey{key, p.key, p.ctrl, false, p.shift, false});
  Codes codes;
  if (decision.key) AppendCodes(*decision.key, codes);
  return codes;
}

// Every back end's mapping, by name. A back end is one entry here (no
// mapping where this build leaves it out): the rows name back ends only
// where a platform cannot give the PC's key.
struct BackEnd {
  std::string_view name;
  Codes (*codes)(const Press&);
};
#ifdef ZQ_HAVE_SDL
constexpr auto kWindowCodes = WindowCodes;
#else
constexpr Codes (*kWindowCodes)(const Press&) = nullptr;
#endif
constexpr BackEnd kBackEnds[] = {
    {"terminal", TerminalCodes},
    {"window", kWindowCodes},
    {"page", PageCodes},
};

struct Row {
  std::string what;
  Press press;
  Codes codes;
  // The back ends that give these codes; none named: every one.
  std::vector<std::string_view> only = {};
};

constexpr bool kShift = true;
constexpr bool kCtrl = true;
constexpr bool kNumLock = true;

Codes Scan(uint8_t scan) { return {kExtendedKey, scan}; }

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"Up", {"ArrowUp"}, Scan(kScanUp)},
      {"Down", {"ArrowDown"}, Scan(kScanDown)},
      {"Left", {"ArrowLeft"}, Scan(kScanLeft)},
      {"Right", {"ArrowRight"}, Scan(kScanRight)},
      {"Shift+Up", {"ArrowUp", "", kShift}, Scan(kScanUp)},
      {"Home", {"Home"}, Scan(kScanHome)},
      {"End", {"End"}, Scan(kScanEnd)},
      {"PgUp", {"PageUp"}, Scan(kScanPageUp)},
      {"PgDn", {"PageDown"}, Scan(kScanPageDown)},
      {"Insert", {"Insert"}, Scan(kScanInsert)},
      {"Delete", {"Delete"}, Scan(kScanDelete)},
      {"keypad 8, Num Lock off", {"Numpad8"}, Scan(kScanUp)},
      {"keypad 5, Num Lock off", {"Numpad5"}, Scan(kScanKeypadCentre)},
      {"keypad 8, Num Lock on", {"Numpad8", "8", false, false, kNumLock}, {'8'}},
      {"keypad Enter", {"NumpadEnter"}, {kKeyReturn}},
      {"Return", {"Enter"}, {kKeyReturn}},
      {"Backspace", {"Backspace"}, {kKeyBackspace}},
      {"Tab", {"Tab"}, {kKeyTab}},
      {"Shift+Tab", {"Tab", "", kShift}, Scan(kScanShiftTab)},
      {"Esc", {"Escape"}, {kKeyEsc}},
      {"w", {"KeyW", "w"}, {'w'}},
      {"Shift+W", {"KeyW", "W", kShift}, {'W'}},
      {"Space", {"Space", " "}, {' '}},
      {"e acute", {"Digit2", "\xC3\xA9"}, {0x82}},
      {"euro sign, not in the code page", {"KeyE", "\xE2\x82\xAC"}, {}},
      // Ctrl with a letter: its control code, as the PC gives it. (Ctrl+C
      // is the break where a back end has it.)
      {"Ctrl+A", {"KeyA", "", false, kCtrl}, {ControlCode('a')}},
      {"Ctrl+M", {"KeyM", "", false, kCtrl}, {kKeyReturn}},
      {"Ctrl+Q", {"KeyQ", "", false, kCtrl}, {ControlCode('q')}},
      {"Ctrl+Shift+Z", {"KeyZ", "", kShift, kCtrl}, {ControlCode('z')}},
      // Ctrl+J sends the line feed that some terminals send for Return, so
      // there it is Return; the window and the page give the PC's line feed.
      {"Ctrl+J", {"KeyJ", "", false, kCtrl}, {kKeyReturn}, {"terminal"}},
      {"Ctrl+J", {"KeyJ", "", false, kCtrl}, {ControlCode('j')}, {"window", "page"}},
  };
  // F1-F12, and with Shift.
  for (int n = 1; n <= 12; ++n) {
    const std::string name = "F" + std::to_string(n);
    rows.push_back({name, {name}, Scan(FunctionKeyScan(n))});
    rows.push_back({"Shift+" + name, {name, "", kShift}, Scan(FunctionKeyScan(n, true))});
  }
  return rows;
}

bool Names(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(KeyConformance, EveryBackEndGivesTheGameTheSameCodes) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    for (const std::string_view name : row.only) {
      EXPECT_TRUE(std::any_of(std::begin(kBackEnds), std::end(kBackEnds),
                              [&](const BackEnd& b) { return b.name == name; }))
          << "no back end called " << name;
    }
    for (const BackEnd& back_end : kBackEnds) {
      if (back_end.codes == nullptr) continue;  // not in this build
      if (!row.only.empty() && !Names(row.only, back_end.name)) continue;
      EXPECT_EQ(back_end.codes(row.press), row.codes) << back_end.name;
    }
  }
}

}  // namespace
}  // namespace zq
