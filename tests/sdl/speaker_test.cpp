#include "console/speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/sdl/scoped_env.h"

namespace zq {
namespace {

TEST(SpeakerTest, WithoutADeviceTheSpeakerIsSilent) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto speaker = OpenSpeaker();
  ASSERT_NE(speaker, nullptr);
  EXPECT_EQ(speaker->Description(), "silent");
  speaker->Event(440, 0);  // accepted, and nothing happens
}

TEST(SpeakerTest, EventsFromTheGameThreadWhileTheCallbackRuns) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  for (int round = 0; round < 3; ++round) {
    auto speaker = OpenSpeaker();
    ASSERT_EQ(speaker->Description().rfind("dummy 48000 Hz s16", 0), 0u) << speaker->Description();
    for (int i = 0; i < 2000; ++i) {
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
      speaker->Event(i % 2 ? 0 : 200 + i, now);
      if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Closing while events are still queued must be clean.
  }
}

}  // namespace
}  // namespace zq
