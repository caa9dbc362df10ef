#include "console/sdl/sdl_keys.h"

#include "console/cp437.h"

namespace zq {

namespace {

KeyEvent Plain(uint8_t code) { return KeyEvent{false, code}; }
KeyEvent Extended(uint8_t scan) { return KeyEvent{true, scan}; }

// The keypad without Num Lock: the PC gives the codes of the keys printed
// on it (keypad 5 gives its own scan code, 76).
std::optional<KeyEvent> KeypadWithoutNumLock(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_8:
      return Extended(72);
    case SDL_SCANCODE_KP_2:
      return Extended(80);
    case SDL_SCANCODE_KP_4:
      return Extended(75);
    case SDL_SCANCODE_KP_6:
      return Extended(77);
    case SDL_SCANCODE_KP_7:
      return Extended(71);
    case SDL_SCANCODE_KP_1:
      return Extended(79);
    case SDL_SCANCODE_KP_9:
      return Extended(73);
    case SDL_SCANCODE_KP_3:
      return Extended(81);
    case SDL_SCANCODE_KP_0:
      return Extended(82);
    case SDL_SCANCODE_KP_PERIOD:
      return Extended(83);
    case SDL_SCANCODE_KP_5:
      return Extended(76);
    default:
      return std::nullopt;
  }
}

bool IsKeypadDigitOrPoint(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
         scancode == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

bool IsBreakKey(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  return ctrl && (key.sym == SDLK_c || key.sym == SDLK_PAUSE);
}

bool IsFullScreenToggle(const SDL_Keysym& key) {
  return (key.mod & KMOD_ALT) != 0 &&
         (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER || key.sym == SDLK_RETURN2);
}

std::optional<KeyEvent> KeyForKeyDown(const SDL_Keysym& key) {
  if (IsKeypadDigitOrPoint(key.scancode)) {
    if (key.mod & KMOD_NUM) return std::nullopt;  // the digit comes as text
    return KeypadWithoutNumLock(key.scancode);
  }
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return Plain(13);
    case SDLK_BACKSPACE:
      return Plain(8);
    case SDLK_TAB:
      return Plain(9);
    case SDLK_ESCAPE:
      return Plain(27);
    case SDLK_UP:
      return Extended(72);
    case SDLK_DOWN:
      return Extended(80);
    case SDLK_LEFT:
      return Extended(75);
    case SDLK_RIGHT:
      return Extended(77);
    case SDLK_HOME:
      return Extended(71);
    case SDLK_END:
      return Extended(79);
    case SDLK_PAGEUP:
      return Extended(73);
    case SDLK_PAGEDOWN:
      return Extended(81);
    case SDLK_INSERT:
      return Extended(82);
    case SDLK_DELETE:
      return Extended(83);
    case SDLK_F11:
      return Extended(133);
    case SDLK_F12:
      return Extended(134);
    default:
      break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    return Extended(static_cast<uint8_t>(59 + (key.sym - SDLK_F1)));
  }
  // Ctrl with a letter gives no text event; the PC gives the control code.
  const bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
  if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z && key.sym != SDLK_c) {
    return Plain(static_cast<uint8_t>(key.sym - SDLK_a + 1));
  }
  return std::nullopt;
}

void KeysForText(std::string_view utf8, std::vector<KeyEvent>& out) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    size_t length = 1;
    char32_t cp = b;
    if (b >= 0xF0) {
      length = 4;
      cp = b & 0x07;
    } else if (b >= 0xE0) {
      length = 3;
      cp = b & 0x0F;
    } else if (b >= 0xC0) {
      length = 2;
      cp = b & 0x1F;
    } else if (b >= 0x80) {
      ++i;  // a stray continuation byte
      continue;
    }
    if (i + length > utf8.size()) break;
    bool valid = true;
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      valid = valid && (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += length;
    // Control characters never come as text; the keys that give them are
    // handled as key presses.
    if (!valid || cp < 0x20 || cp == 0x7F) continue;
    if (auto byte = UnicodeToCp437(cp)) out.push_back(Plain(*byte));
  }
}

}  // namespace zq
