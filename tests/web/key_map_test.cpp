#include "backends/web/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace zq {
namespace {

enum Mods { kNone = 0, kCtrl = 1, kAlt = 2, kShift = 4, kMeta = 8 };

struct Case {
  std::string key;
  std::string code;
  int mods;
  std::optional<KeyEvent> expected;
  bool is_break;
  bool prevent;
};

KeyEvent Ext(uint8_t scan) { return KeyEvent{true, scan}; }
KeyEvent Ch(uint8_t code) { return KeyEvent{false, code}; }

TEST(WebKeyMap, KeydownTable) {
  const std::vector<Case> cases = {
      // Arrows, also the keypad's without Num Lock; the browser would scroll.
      {"ArrowUp", "ArrowUp", kNone, Ext(kScanUp), false, true},
      {"ArrowDown", "ArrowDown", kNone, Ext(kScanDown), false, true},
      {"ArrowLeft", "ArrowLeft", kNone, Ext(kScanLeft), false, true},
      {"ArrowRight", "ArrowRight", kNone, Ext(kScanRight), false, true},
      {"ArrowUp", "Numpad8", kNone, Ext(kScanUp), false, true},
      {"Clear", "Numpad5", kNone, Ext(kScanKeypadCentre), false, true},
      {"Home", "Home", kNone, Ext(kScanHome), false, true},
      {"End", "End", kNone, Ext(kScanEnd), false, true},
      {"PageUp", "PageUp", kNone, Ext(kScanPageUp), false, true},
      {"PageDown", "PageDown", kNone, Ext(kScanPageDown), false, true},
      {"Insert", "Insert", kNone, Ext(kScanInsert), false, true},
      {"Delete", "Delete", kNone, Ext(kScanDelete), false, true},
      // Function keys: the browser's help, find, reload, address bar and
      // menu are kept from it; its full screen and tools are not.
      {"F1", "F1", kNone, Ext(kScanF1), false, true},
      {"F2", "F2", kNone, Ext(kScanF2), false, true},
      {"F3", "F3", kNone, Ext(kScanF3), false, true},
      {"F4", "F4", kNone, Ext(kScanF4), false, true},
      {"F5", "F5", kNone, Ext(kScanF5), false, true},
      {"F6", "F6", kNone, Ext(kScanF6), false, true},
      {"F9", "F9", kNone, Ext(kScanF9), false, true},
      {"F10", "F10", kNone, Ext(kScanF10), false, true},
      {"F11", "F11", kNone, Ext(kScanF11), false, false},
      {"F12", "F12", kNone, Ext(kScanF12), false, false},
      // Keys that give control codes.
      {"Enter", "Enter", kNone, Ch(kKeyReturn), false, true},
      {"Enter", "NumpadEnter", kNone, Ch(kKeyReturn), false, true},
      {"Escape", "Escape", kNone, Ch(kKeyEsc), false, true},
      {"Backspace", "Backspace", kNone, Ch(kKeyBackspace), false, true},
      {"Tab", "Tab", kNone, Ch(kKeyTab), false, true},
      // Characters, as code page 437; the keypad with Num Lock types digits.
      {"k", "KeyK", kNone, Ch('k'), false, true},
      {"K", "KeyK", kShift, Ch('K'), false, true},
      {"8", "Numpad8", kNone, Ch('8'), false, true},
      {" ", "Space", kNone, Ch(' '), false, true},
      {"+", "Equal", kShift, Ch('+'), false, true},
      {"\xC3\xA9", "Digit2", kNone, Ch(0x82), false, true},  // é
      {"\xC3\x9F", "Minus", kNone, Ch(0xE1), false, true},   // ß
      {"@", "KeyQ", kCtrl | kAlt, Ch('@'), false, true},     // AltGr on some systems
      {"\xE2\x82\xAC", "KeyE", kCtrl | kAlt, std::nullopt, false,
       false},  // € is not in the code page
      // The break: Ctrl with the Pause key, whatever the key value says.
      {"Cancel", "Pause", kCtrl, std::nullopt, true, true},
      {"Pause", "Pause", kCtrl, std::nullopt, true, true},
      {"Pause", "Pause", kNone, std::nullopt, false, false},
      // The browser's and the desktop's shortcuts stay theirs, Ctrl+C too; Ctrl with
      // another letter also gives the game its control code.
      {"c", "KeyC", kCtrl, std::nullopt, false, false},
      {"r", "KeyR", kCtrl, Ch(ControlCode('r')), false, false},  // and the browser reloads
      {"F5", "F5", kCtrl, std::nullopt, false, false},
      {"ArrowLeft", "ArrowLeft", kAlt, std::nullopt, false, false},
      {"a", "KeyA", kMeta, std::nullopt, false, false},
      // Keys that type nothing the game reads.
      {"Shift", "ShiftLeft", kShift, std::nullopt, false, false},
      {"Dead", "BracketLeft", kNone, std::nullopt, false, false},
      {"Unidentified", "", kNone, std::nullopt, false, false},
      {"", "", kNone, std::nullopt, false, false},
      {"\xC3", "KeyX", kNone, std::nullopt, false, false},  // malformed
      {"ab", "KeyA", kNone, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " / " + c.code + " mods " + std::to_string(c.mods));
    const KeyDecision d =
        MapKeyDown(DomKey{c.key, c.code, (c.mods & kCtrl) != 0, (c.mods & kAlt) != 0,
                          (c.mods & kShift) != 0, (c.mods & kMeta) != 0});
    EXPECT_EQ(d.key, c.expected);
    EXPECT_EQ(d.is_break, c.is_break);
    EXPECT_EQ(d.prevent_default, c.prevent);
  }
}

// Every key the game reads from a printable character comes through, and
// every control character stays out (they come from their named keys).
TEST(WebKeyMap, EveryAsciiCharacterIsItsCode) {
  for (int ch = 0; ch < 128; ++ch) {
    const std::string key(1, static_cast<char>(ch));
    const KeyDecision d = MapKeyDown(DomKey{key, "KeyX"});
    if (ch >= 0x20 && ch < 0x7F) {
      EXPECT_EQ(d.key, Ch(static_cast<uint8_t>(ch))) << ch;
    } else {
      EXPECT_FALSE(d.key) << ch;
    }
  }
}

}  // namespace
}  // namespace zq
