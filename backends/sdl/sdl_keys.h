// SDL's keyboard events as the PC keyboard's codes.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "console/backend.h"

namespace zq {

// A key press that gives no text: Return, Backspace, Tab (Shift+Tab too),
// Esc, the arrows, F1-F12 (with Shift too), the editing keys and the keypad
// without Num Lock (with it, the keypad's digits come as text). Printable
// keys give nothing here; they come as SDL_TEXTINPUT. Ctrl with a letter
// gives its control code (Ctrl-A is 1), except Ctrl-C, which is the break
// key (see IsBreakKey).
std::optional<KeyEvent> KeyForKeyDown(const SDL_Keysym& key);

// Ctrl-C (or Ctrl-Break): the PC's Ctrl-Break.
bool IsBreakKey(const SDL_Keysym& key);

// Alt+Return switches between the window and full screen.
bool IsFullScreenToggle(const SDL_Keysym& key);

// The code page 437 keys for the UTF-8 text of an SDL_TEXTINPUT event;
// characters the code page lacks are dropped.
void KeysForText(std::string_view utf8, std::vector<KeyEvent>& out);

}  // namespace zq
