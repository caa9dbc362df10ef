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

namespace zq {
namespace {

// Waits (bounded) until the background open has finished.
std::string DescriptionOnceOpen(const Speaker& speaker) {
  for (int i = 0; i < 5000 && speaker.Description() == "opening"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return speaker.Description();
}

TEST(SpeakerTest, OpenedInTheBackgroundItBecomesTheDevicesSpeaker) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto speaker = OpenSpeakerInBackground();
  speaker->Event(440, 0);  // before the device is open: not heard, no harm
  EXPECT_EQ(DescriptionOnceOpen(*speaker).rfind("dummy 48000 Hz", 0), 0u);
  speaker->Event(440, 10);
  speaker->Event(0, 15);
}

TEST(SpeakerTest, OpenedInTheBackgroundWithoutADeviceItIsSilent) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto speaker = OpenSpeakerInBackground();
  EXPECT_EQ(DescriptionOnceOpen(*speaker), "silent");
  speaker->Event(440, 0);
}

TEST(SpeakerTest, DestroyedWhileStillOpening) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  for (int i = 0; i < 5; ++i) {
    auto speaker = OpenSpeakerInBackground();
    speaker->Event(300, 0);
  }  // each waits for its opener; nothing leaks (checked in the sanitizer build)
}

}  // namespace
}  // namespace zq
