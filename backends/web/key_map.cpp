#include "backends/web/key_map.h"

#include <array>
#include <cstdint>

#include "console/cp437.h"
#include "console/keys.h"

namespace zq {

namespace {

struct NamedKey {
  std::string_view name;
  KeyEvent event;
};

// The keypad gives these names too: without Num Lock its 8 is "ArrowUp"
// and its 5 is "Clear"; with Num Lock it types digits, which come as
// characters.
constexpr std::array<NamedKey, 15> kNamedKeys = {{
    {"Enter", PlainKey(kKeyReturn)},
    {"Backspace", PlainKey(kKeyBackspace)},
    {"Escape", PlainKey(kKeyEsc)},
    {"ArrowUp", ScanKey(kScanUp)},
    {"ArrowDown", ScanKey(kScanDown)},
    {"ArrowLeft", ScanKey(kScanLeft)},
    {"ArrowRight", ScanKey(kScanRight)},
    {"Home", ScanKey(kScanHome)},
    {"End", ScanKey(kScanEnd)},
    {"PageUp", ScanKey(kScanPageUp)},
    {"PageDown", ScanKey(kScanPageDown)},
    {"Insert", ScanKey(kScanInsert)},
    {"Delete", ScanKey(kScanDelete)},
    {"Clear", ScanKey(kScanKeypadCentre)},
    {"Tab", PlainKey(kKeyTab)},
}};

// "F1".."F12" as its number; 0 for any other name.
int FunctionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return FunctionKeyScan(n) != 0 ? n : 0;
}

// The one code point of a key value that types a character; nothing for
// names ("Shift", "Dead", ...) and malformed text.
std::optional<char32_t> SingleCharacter(std::string_view s) {
  const Utf8Character character = DecodeUtf8(s);
  if (character.length != s.size()) return std::nullopt;
  return character.code_point;
}

}  // namespace

KeyDecision MapKeyDown(const DomKey& key) {
  KeyDecision decision;
  // Ctrl+Break: the key value is "Cancel" with Ctrl held on most systems,
  // "Pause" on others; the physical key is always Pause.
  if (key.ctrl && (key.code == "Pause" || key.key == "Cancel" || key.key == "Pause")) {
    decision.is_break = true;
    decision.prevent_default = true;
    return decision;
  }
  // Ctrl+Alt together is AltGr on some systems, which types characters;
  // either alone (or Meta) is one of the browser's or the desktop's own
  // shortcuts. Ctrl with a letter still gives the game its control code, as
  // on the PC, and the browser acts too; Ctrl+C stays the browser's copy
  // only (the page's break is Ctrl+Break).
  const bool altgr = key.ctrl && key.alt;
  if (key.ctrl && !key.alt && !key.meta) {
    const std::optional<char32_t> letter = SingleCharacter(key.key);
    if (letter && ControlCode(*letter) != 0 && ControlCode(*letter) != ControlCode('c'))
      decision.key = PlainKey(ControlCode(*letter));
    return decision;
  }
  if (key.meta || (key.alt && !altgr)) return decision;

  // F1-F12, Shift too. F11 and F12 are the browser's full screen and
  // developer tools; the game has no use for them, so the browser keeps them.
  if (const int n = FunctionKeyNumber(key.key)) {
    decision.key = ScanKey(FunctionKeyScan(n, key.shift));
    decision.prevent_default = n <= 10;
    return decision;
  }
  if (key.key == "Tab" && key.shift) {
    decision.key = ScanKey(kScanShiftTab);
    decision.prevent_default = true;
    return decision;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == key.key) {
      decision.key = named.event;
      decision.prevent_default = true;
      return decision;
    }
  }
  if (auto cp = SingleCharacter(key.key)) {
    if (*cp < 0x20 || *cp == 0x7F) return decision;
    if (auto byte = UnicodeToCp437(*cp)) {
      decision.key = PlainKey(*byte);
      decision.prevent_default = true;  // Space would scroll, ' and / search
    }
  }
  return decision;
}

}  // namespace zq
