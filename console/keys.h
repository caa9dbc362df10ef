// The PC's key codes, named once: every back end maps its keys into these
// names, and the game reads them. GetKey gives an ordinary key as its
// character code; an arrow or function key as kExtendedKey and then, on the
// next read, its scan code.
#pragma once

#include <cstdint>

namespace zq {

// Ordinary keys that are not printable characters.
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyTab = 9;
inline constexpr uint8_t kKeyReturn = 13;
inline constexpr uint8_t kKeyEsc = 27;

// The first code of an extended key.
inline constexpr uint8_t kExtendedKey = 0;

// Scan codes of the extended keys.
inline constexpr uint8_t kScanShiftTab = 15;
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanF2 = 60;
inline constexpr uint8_t kScanF3 = 61;
inline constexpr uint8_t kScanF4 = 62;
inline constexpr uint8_t kScanF5 = 63;
inline constexpr uint8_t kScanF6 = 64;
inline constexpr uint8_t kScanF7 = 65;
inline constexpr uint8_t kScanF8 = 66;
inline constexpr uint8_t kScanF9 = 67;
inline constexpr uint8_t kScanF10 = 68;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanKeypadCentre = 76;  // the keypad's 5 without Num Lock
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanShiftF1 = 84;  // Shift+F1..F10 are 84..93
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;
inline constexpr uint8_t kScanShiftF11 = 135;
inline constexpr uint8_t kScanShiftF12 = 136;

// The scan code of function key F`n` (1..12), with Shift held or not; 0
// for any other `n`.
constexpr uint8_t FunctionKeyScan(int n, bool shift = false) {
  if (n >= 1 && n <= 10) return static_cast<uint8_t>((shift ? kScanShiftF1 : kScanF1) + n - 1);
  if (n == 11) return shift ? kScanShiftF11 : kScanF11;
  if (n == 12) return shift ? kScanShiftF12 : kScanF12;
  return 0;
}

// The control code Ctrl gives with a letter (either case): Ctrl+A is 1,
// Ctrl+Z 26; 0 for anything else.
constexpr uint8_t ControlCode(char32_t letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<uint8_t>(letter - 'a' + 1);
  if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A' + 1);
  return 0;
}

}  // namespace zq
