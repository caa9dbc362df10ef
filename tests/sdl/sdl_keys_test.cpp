#include "backends/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include "console/keys.h"

namespace zq {
namespace {

SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.scancode = scancode;
  k.sym = sym;
  k.mod = mod;
  return k;
}

TEST(SdlKeysTest, KeyPressesGiveThePcCodes) {
  struct Case {
    SDL_Keysym key;
    std::optional<KeyEvent> expected;
  };
  const KeyEvent down = ScanKey(kScanDown), left = ScanKey(kScanLeft), right = ScanKey(kScanRight);
  // The keys every back end shares are in tests/keys/; these are the
  // window's own cases.
  const Case cases[] = {
      // The keypad without Num Lock acts as the keys printed on it.
      {Key(SDL_SCANCODE_KP_2, SDLK_KP_2), down},
      {Key(SDL_SCANCODE_KP_4, SDLK_KP_4), left},
      {Key(SDL_SCANCODE_KP_6, SDLK_KP_6), right},
      {Key(SDL_SCANCODE_KP_7, SDLK_KP_7), ScanKey(kScanHome)},
      {Key(SDL_SCANCODE_KP_1, SDLK_KP_1), ScanKey(kScanEnd)},
      {Key(SDL_SCANCODE_KP_9, SDLK_KP_9), ScanKey(kScanPageUp)},
      {Key(SDL_SCANCODE_KP_3, SDLK_KP_3), ScanKey(kScanPageDown)},
      {Key(SDL_SCANCODE_KP_0, SDLK_KP_0), ScanKey(kScanInsert)},
      {Key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), ScanKey(kScanDelete)},
      // With Num Lock its digits come as text, so the press gives nothing.
      {Key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), std::nullopt},
      {Key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), std::nullopt},
      // Printable keys come as text.
      {Key(SDL_SCANCODE_A, SDLK_a), std::nullopt},
      {Key(SDL_SCANCODE_SPACE, SDLK_SPACE), std::nullopt},
      {Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), std::nullopt},
      // Ctrl-C is the break key, not a code; Ctrl+Alt with a letter is the
      // window system's.
      {Key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), std::nullopt},
      {Key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT), std::nullopt},
      {Key(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), PlainKey(ControlCode('z'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key.scancode));
    EXPECT_EQ(KeyForKeyDown(c.key), c.expected);
  }
}

TEST(SdlKeysTest, BreakAndFullScreenKeys) {
  EXPECT_TRUE(IsBreakKey(Key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)));
  EXPECT_TRUE(IsBreakKey(Key(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL)));
  EXPECT_FALSE(IsBreakKey(Key(SDL_SCANCODE_C, SDLK_c)));
  EXPECT_FALSE(IsBreakKey(Key(SDL_SCANCODE_PAUSE, SDLK_PAUSE)));
  EXPECT_TRUE(IsFullScreenToggle(Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
  EXPECT_FALSE(IsFullScreenToggle(Key(SDL_SCANCODE_RETURN, SDLK_RETURN)));
}

TEST(SdlKeysTest, TextBecomesCodePage437) {
  struct Case {
    const char* text;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"a", {'a'}},
      {"Y", {'Y'}},
      {"8", {'8'}},
      {"+", {'+'}},
      {"\xC3\xA9", {0x82}},                // é
      {"\xC3\xBC\xC3\x9F", {0x81, 0xE1}},  // ü ß
      {"\xE2\x82\xAC", {}},                // € is not in the code page
      {"x\xF0\x9F\x99\x82y", {'x', 'y'}},  // nor is an emoji
      {"\xA9z", {'z'}},                    // a stray continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<KeyEvent> keys;
    KeysForText(c.text, keys);
    std::vector<uint8_t> codes;
    for (const KeyEvent& k : keys) {
      EXPECT_FALSE(k.extended);
      codes.push_back(k.code);
    }
    EXPECT_EQ(codes, c.expected);
  }
}

}  // namespace
}  // namespace zq
