/*
 * Turns SDL's two kinds of keyboard event into the PC codes the console reads. KeyForKeyDown
 * handles key presses that bring no text, and KeysForText handles the characters SDL sends as
 * text; each leaves out what the other delivers, so one press is not entered twice. The window
 * asks IsFullScreenToggle and IsBreakKey before KeyForKeyDown, which would otherwise take
 * Alt+Return for a plain Return.
 */
#include "backends/sdl/sdl_keys.h"

#include "console/cp437.h"
#include "console/keys.h"

namespace zq {

namespace {

// The keypad without Num Lock: the PC gives the codes of the keys printed
// on it (keypad 5 gives its own scan code).
std::optional<KeyEvent> KeypadWithoutNumLock(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_8:
      return ScanKey(kScanUp);
    case SDL_SCANCODE_KP_2:
      return ScanKey(kScanDown);
    case SDL_SCANCODE_KP_4:
      return ScanKey(kScanLeft);
    case SDL_SCANCODE_KP_6:
      return ScanKey(kScanRight);
    case SDL_SCANCODE_KP_7:
      return ScanKey(kScanHome);
    case SDL_SCANCODE_KP_1:
      return ScanKey(kScanEnd);
    case SDL_SCANCODE_KP_9:
      return ScanKey(kScanPageUp);
    case SDL_SCANCODE_KP_3:
      return ScanKey(kScanPageDown);
    case SDL_SCANCODE_KP_0:
      return ScanKey(kScanInsert);
    case SDL_SCANCODE_KP_PERIOD:
      return ScanKey(kScanDelete);
    case SDL_SCANCODE_KP_5:
      return ScanKey(kScanKeypadCentre);
    default:
      return std::nullopt;
  }
}

bool IsKeypadDigitOrPoint(SDL_Scancode scancode) {
  // SDL numbers the keypad digits 1 to 9 and then 0, so this range holds all ten.
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
         scancode == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

bool IsBreakKey(const SDL_Keysym& key) {
  // Either Ctrl key counts, and other modifiers held with it make no difference.
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  return ctrl && (key.sym == SDLK_c || key.sym == SDLK_PAUSE);
}

bool IsFullScreenToggle(const SDL_Keysym& key) {
  return (key.mod & KMOD_ALT) != 0 &&
         (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER || key.sym == SDLK_RETURN2);
}

std::optional<KeyEvent> KeyForKeyDown(const SDL_Keysym& key) {
  // The keypad is settled first, by key position, since what it gives depends on Num Lock. Its
  // Enter key is not in this group and is handled with Return below.
  if (IsKeypadDigitOrPoint(key.scancode)) {
    // A code from here as well would enter the digit twice.
    if (key.mod & KMOD_NUM) return std::nullopt;  // the digit comes as text
    return KeypadWithoutNumLock(key.scancode);
  }
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return PlainKey(kKeyReturn);
    case SDLK_BACKSPACE:
      return PlainKey(kKeyBackspace);
    case SDLK_TAB:
      // Shift+Tab has no character of its own, so it goes out as an extended scan code, while Tab
      // alone is a plain key.
      return shift ? ScanKey(kScanShiftTab) : PlainKey(kKeyTab);
    case SDLK_ESCAPE:
      return PlainKey(kKeyEsc);
    case SDLK_UP:
      return ScanKey(kScanUp);
    case SDLK_DOWN:
      return ScanKey(kScanDown);
    case SDLK_LEFT:
      return ScanKey(kScanLeft);
    case SDLK_RIGHT:
      return ScanKey(kScanRight);
    case SDLK_HOME:
      return ScanKey(kScanHome);
    case SDLK_END:
      return ScanKey(kScanEnd);
    case SDLK_PAGEUP:
      return ScanKey(kScanPageUp);
    case SDLK_PAGEDOWN:
      return ScanKey(kScanPageDown);
    case SDLK_INSERT:
      return ScanKey(kScanInsert);
    case SDLK_DELETE:
      return ScanKey(kScanDelete);
    case SDLK_F11:
      return ScanKey(FunctionKeyScan(11, shift));
    case SDLK_F12:
      return ScanKey(FunctionKeyScan(12, shift));
    default:
      break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    // SDL's codes for F1 to F10 are consecutive, so F3 gives 2 + 1 = 3.
    return ScanKey(FunctionKeyScan(key.sym - SDLK_F1 + 1, shift));
  }
  // Ctrl with a letter gives no text event; the PC gives the control code.
  const bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
  // SDL's letter codes are the lower-case characters, even with Shift held, so this one range
  // covers both cases. With Alt held too, no control code is given.
  if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z && key.sym != SDLK_c) {
    return PlainKey(ControlCode(static_cast<char32_t>(key.sym)));
  }
  return std::nullopt;
}

// Keys are added after whatever `out` already holds. "Aé" is three bytes but two keys: 0x41, then
// 0x82, the code page's é.
void KeysForText(std::string_view utf8, std::vector<KeyEvent>& out) {
  while (!utf8.empty()) {
    const Utf8Character character = DecodeUtf8(utf8);
    // A length of zero would remove nothing from the text, and the loop would never end.
    if (character.length == 0) break;  // cut short: nothing more comes
    utf8.remove_prefix(character.length);
    // The bytes that gave no character are already removed, so the text after them is still read.
    if (!character.code_point) continue;
    const char32_t cp = *character.code_point;
    // Control characters never come as text; the keys that give them are
    // handled as key presses.
    if (cp < 0x20 || cp == 0x7F) continue;
    if (auto byte = UnicodeToCp437(cp)) out.push_back(PlainKey(*byte));
  }
}

}  // namespace zq
