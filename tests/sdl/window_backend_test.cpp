// The window back end on SDL's dummy video driver: no display needed. Keys
// are pushed as SDL events, as the window system would deliver them.
#include "backends/sdl/window_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "console/keys.h"
#include "tests/support/scoped_env.h"

namespace zq {
namespace {

class WindowBackendTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = WindowBackend::Create(error);
    ASSERT_NE(window_, nullptr) << error;
  }

  static void PushKey(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }

  const ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  const ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
  std::unique_ptr<WindowBackend> window_;
};

TEST_F(WindowBackendTest, KeysComeInOrderAsPcCodes) {
  PushKey(SDLK_UP, SDL_SCANCODE_UP);
  PushText("y");
  PushText("\xC3\xA9");      // é
  PushText("\xE2\x82\xAC");  // € has no code: dropped
  PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
  PushKey(SDLK_F10, SDL_SCANCODE_F10);
  EXPECT_EQ(window_->PollKey(), (ScanKey(kScanUp)));
  EXPECT_EQ(window_->PollKey(), (KeyEvent{false, 'y'}));
  EXPECT_EQ(window_->PollKey(), (KeyEvent{false, 0x82}));
  EXPECT_EQ(window_->WaitKey(), (PlainKey(kKeyReturn)));
  EXPECT_EQ(window_->WaitKey(), (ScanKey(kScanF10)));
  EXPECT_EQ(window_->PollKey(), std::nullopt);
  EXPECT_FALSE(window_->TakeBreak());
  EXPECT_EQ(window_->PendingTermination(), std::nullopt);
}

TEST_F(WindowBackendTest, CtrlCIsTheBreakAndWakesAWaitingReader) {
  PushKey(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
  // No key comes, so the wait returns empty for the console to see the break.
  EXPECT_EQ(window_->WaitKey(), std::nullopt);
  EXPECT_TRUE(window_->TakeBreak());
  EXPECT_FALSE(window_->TakeBreak());  // taken
}

TEST_F(WindowBackendTest, ClosingEndsWaitsAndSleepsAtOnceWithCodeZero) {
  PushQuit();
  EXPECT_EQ(window_->WaitKey(), std::nullopt);
  EXPECT_EQ(window_->PendingTermination(), 0);
  // A long sleep returns at once (the test would hang a minute otherwise).
  window_->SleepUntil(window_->Now() + 60'000);
  EXPECT_EQ(window_->PendingTermination(), 0);
}

TEST_F(WindowBackendTest, DrawsOnlyWhenTheScreenChanges) {
  TextScreen screen;
  screen.SetCursorVisible(false);  // no blinking frames
  window_->Present(screen);
  EXPECT_EQ(window_->FramesDrawn(), 1u);
  EXPECT_TRUE(window_->FirstFrameAt());
  for (int i = 0; i < 100; ++i) window_->Present(screen);
  window_->SleepUntil(window_->Now() + 2 * WindowBackend::kFrameInterval);
  EXPECT_EQ(window_->FramesDrawn(), 1u);
  // A burst of changes without a pause is coalesced, and on view once the
  // program sleeps.
  const Millis start = window_->Now();
  for (int i = 0; i < 50; ++i) {
    screen.WriteText("x");
    window_->Present(screen);
  }
  const Millis burst = window_->Now() - start;
  EXPECT_GE(window_->FramesDrawn(), 2u);  // the first change shows at once
  EXPECT_LE(window_->FramesDrawn(),
            2u + static_cast<uint64_t>(burst / WindowBackend::kFrameInterval));
  window_->SleepUntil(window_->Now() + 2 * WindowBackend::kFrameInterval);
  EXPECT_LE(window_->FramesDrawn(),
            3u + static_cast<uint64_t>(burst / WindowBackend::kFrameInterval));
  const uint64_t drawn = window_->FramesDrawn();
  // Before a blocking read the latest screen is drawn at once.
  screen.WriteText("y");
  window_->Present(screen);
  PushText("k");
  EXPECT_EQ(window_->WaitKey(), (KeyEvent{false, 'k'}));
  EXPECT_EQ(window_->FramesDrawn(), drawn + 1);
}

TEST_F(WindowBackendTest, AVisibleCursorBlinksWhileTheProgramWaits) {
  TextScreen screen;  // cursor visible at (1, 1) after a mode switch
  window_->Present(screen);
  const uint64_t first = window_->FramesDrawn();
  // Over two and a half blink periods the cursor changes at least twice.
  window_->SleepUntil(window_->Now() + 5 * kCursorBlink / 2);
  EXPECT_GE(window_->FramesDrawn(), first + 2);
  EXPECT_LE(window_->FramesDrawn(), first + 3);
}

// The farewell is the program's to print (console/program.h): Finish only
// gives the window back, whatever the ending.
TEST_F(WindowBackendTest, FinishPrintsNothing) {
  TextScreen screen;
  screen.WriteText("Playing");
  testing::internal::CaptureStdout();
  window_->Finish(screen, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  std::string error;
  auto closed = WindowBackend::Create(error);
  ASSERT_NE(closed, nullptr) << error;
  PushQuit();
  closed->PollKey();
  EXPECT_EQ(closed->PendingTermination(), 0);  // a closed window ends the program with 0
  testing::internal::CaptureStdout();
  closed->Finish(screen, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(WindowBackendTest, ASecondWindowLeavesTheFirstWorking) {
  {
    std::string error;
    auto other = WindowBackend::Create(error);
    ASSERT_NE(other, nullptr) << error;
  }
  TextScreen screen;
  screen.SetCursorVisible(false);
  window_->Present(screen);
  EXPECT_EQ(window_->FramesDrawn(), 1u);
  PushText("z");
  EXPECT_EQ(window_->WaitKey(), (KeyEvent{false, 'z'}));
}

// The window, found by its id: the back end keeps its own to itself.
SDL_Window* OnlyWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

void PushMouse(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

TEST_F(WindowBackendTest, LeftPressesAreClicksOnTheCellUnderThePointerAndNeverKeys) {
  TextScreen screen;
  screen.SetMode(TextMode::k40Columns);  // 40 columns: cells 16 pixels wide
  window_->Present(screen);
  SDL_Window* window = OnlyWindow();
  ASSERT_NE(window, nullptr);
  // 1000 x 1000 shows the picture at 1000 x 625 from (0, 187), cells of 25
  // pixels; 1280 x 1000 at 1280 x 800 from (0, 100), cells of 32.
  for (const auto& [width, height, cell, left, top] :
       {std::tuple{1000, 1000, 25, 0, 187}, std::tuple{1280, 1000, 32, 0, 100}}) {
    SDL_SetWindowSize(window, width, height);
    const int scale = cell;
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, left + 19 * cell + 1, top + 11 * cell + 1);
    PushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, left + 19 * cell + 1, top + 11 * cell + 1);
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, left + 5, top + 5);
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, left + 5, top + 5);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, left + 5, top - 1);  // the margin
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, left, top);
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, left + 40 * cell - 1, top + 25 * cell - 1);
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, left + 5, top + 25 * cell);  // below
    EXPECT_EQ(window_->PollKey(), std::nullopt);  // read with the keys; not one
    EXPECT_EQ(window_->TakeClick(), (Click{20, 12})) << scale;
    EXPECT_EQ(window_->TakeClick(), (Click{1, 1})) << scale;
    EXPECT_EQ(window_->TakeClick(), (Click{40, 25})) << scale;
    EXPECT_EQ(window_->TakeClick(), std::nullopt) << scale;
  }
}

}  // namespace
}  // namespace zq
