// The browser's keydown events as the PC keyboard's codes. Pure, so the
// table is tested natively.
#pragma once

#include <optional>
#include <string_view>

#include "console/backend.h"

namespace zq {

// What a keydown event says about the key: its `key` value (the character
// it types, or a name such as "ArrowUp"), its `code` (the physical key,
// such as "Numpad8"), and the modifiers held.
struct DomKey {
  std::string_view key;
  std::string_view code;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
};

struct KeyDecision {
  std::optional<KeyEvent> key;  // the code the game gets, if any
  bool is_break = false;        // Ctrl+Break
  // The page keeps the browser from acting on the key (F1 opening help, F5
  // reloading, the arrows scrolling, ...). Keys the game does not take, and
  // the browser's Ctrl, Alt and Meta shortcuts, are left to the browser.
  bool prevent_default = false;
};

KeyDecision MapKeyDown(const DomKey& key);

}  // namespace zq
