#include "console/speaker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace zq {
namespace {

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  const char* name_;
  std::string old_;
};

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
