#include "console/speaker.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/clock.h"
#include "tests/support/scoped_env.h"

namespace zq {
namespace {

Millis SteadyNow() { return SteadyMillis(); }

// Waits (bounded) until the speaker's thread has done with opening.
std::string DescriptionOnceOpen(const Speaker& speaker) {
  for (int i = 0; i < 5000 && speaker.Description() == "opening"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return speaker.Description();
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The blocked-signal masks (SigBlk, as hex) of this process's threads other
// than the calling one.
std::vector<unsigned long long> OtherThreadsBlocked() {
  std::vector<unsigned long long> masks;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return masks;
  const std::string self = std::to_string(gettid());
  while (dirent* entry = readdir(tasks)) {
    const std::string tid = entry->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    std::ifstream status("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigBlk:", 0) == 0) masks.push_back(std::stoull(line.substr(7), nullptr, 16));
    }
  }
  closedir(tasks);
  return masks;
}

unsigned long long Bit(int signo) { return 1ULL << (signo - 1); }

TEST(SpeakerTest, WithoutADeviceTheSpeakerIsSilent) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto speaker = OpenSpeaker();
  ASSERT_NE(speaker, nullptr);
  EXPECT_EQ(speaker->Description(), "silent");
  speaker->Event(440, SteadyNow());  // accepted, and nothing happens
  EXPECT_EQ(speaker->Description(), "silent");
}

TEST(SpeakerTest, NothingIsOpenedUntilATone) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto speaker = MakeSpeaker();
  EXPECT_EQ(speaker->Description(), "closed");
  // Offs alone (a silent pause, a tone below 19 Hz) need no device.
  speaker->Event(0, SteadyNow());
  speaker->Event(0, SteadyNow() + 5);
  EXPECT_EQ(speaker->Description(), "closed");
  // The tone sounds until the speaker has been read: a device that opened
  // and played a short one closes again after a second of silence, which a
  // busy machine may let pass before this thread looks.
  speaker->Event(440, SteadyNow());
  EXPECT_TRUE(StartsWith(DescriptionOnceOpen(*speaker), "dummy 48000 Hz s16"))
      << speaker->Description();
  speaker->Event(0, SteadyNow());
}

TEST(SpeakerTest, AToneWithoutADeviceLeavesTheSpeakerSilent) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto speaker = MakeSpeaker();
  speaker->Event(440, SteadyNow());
  EXPECT_EQ(DescriptionOnceOpen(*speaker), "silent");
  speaker->Event(440, SteadyNow());
  speaker->Drain();  // nothing to wait for
  EXPECT_EQ(speaker->Description(), "silent");
}

TEST(SpeakerTest, SignalsStayWithTheGamesThread) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  sigset_t before;
  sigset_t after;
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  const std::vector<unsigned long long> others_before = OtherThreadsBlocked();
  {
    auto speaker = MakeSpeaker();
    // Sounding while the threads are looked at: after a short tone the
    // device, and SDL's thread with it, would go after a second of silence.
    speaker->Event(440, SteadyNow());
    ASSERT_TRUE(StartsWith(DescriptionOnceOpen(*speaker), "dummy")) << speaker->Description();
    // The speaker's thread and SDL's audio thread take none of the
    // signals the game handles.
    const std::vector<unsigned long long> masks = OtherThreadsBlocked();
    ASSERT_GE(masks.size(), others_before.size() + 2);
    int blocking = 0;
    for (unsigned long long mask : masks) {
      const unsigned long long wanted = Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP) | Bit(SIGQUIT) |
                                        Bit(SIGWINCH) | Bit(SIGTSTP) | Bit(SIGCONT);
      if ((mask & wanted) == wanted) ++blocking;
    }
    EXPECT_GE(blocking, 2);
    speaker->Event(0, SteadyNow());
  }
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (int signo = 1; signo < NSIG; ++signo)
    EXPECT_EQ(sigismember(&before, signo), sigismember(&after, signo)) << "signal " << signo;
}

TEST(SpeakerTest, EventsFromTheGameThreadWhileTheCallbackRuns) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  for (int round = 0; round < 3; ++round) {
    auto speaker = OpenSpeaker();
    ASSERT_TRUE(StartsWith(speaker->Description(), "dummy 48000 Hz s16")) << speaker->Description();
    for (int i = 0; i < 2000; ++i) {
      speaker->Event(i % 2 ? 0 : 200 + i, SteadyNow());
      if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Every event reached the callback, and the wave has played them out.
    EXPECT_TRUE(speaker->Drain());
    EXPECT_TRUE(StartsWith(speaker->Description(), "dummy")) << speaker->Description();
  }
  // Closing while events are still queued must be clean too.
  auto speaker = OpenSpeaker();
  for (int i = 0; i < 200; ++i) speaker->Event(i % 2 ? 0 : 300, SteadyNow() + i);
  EXPECT_EQ(speaker->Description().rfind("dummy", 0), 0u);
}

TEST(SpeakerTest, DrainWaitsForTheEndOfTheLastToneOnly) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto speaker = OpenSpeaker();
  const Millis t = SteadyNow();
  speaker->Event(500, t);
  speaker->Event(0, t + 20);
  EXPECT_TRUE(speaker->Drain());
  speaker->Event(500, SteadyNow());  // and never switched off: the wait has its bound
  EXPECT_FALSE(speaker->Drain());
  // Nothing to wait for: silent, or nothing ever given.
  EXPECT_TRUE(MakeSpeaker()->Drain());
}

TEST(SpeakerTest, DestroyedWhileStillOpening) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  const size_t threads_before = OtherThreadsBlocked().size();
  for (int i = 0; i < 2; ++i) {
    auto speaker = MakeSpeaker();
    speaker->Event(300, SteadyNow());  // never switched off: the end waits a bounded time
  }                                    // nothing leaks (checked in the sanitizer build)
  // Each took its threads with it, its own and SDL's audio thread.
  EXPECT_EQ(OtherThreadsBlocked().size(), threads_before);
}

}  // namespace
}  // namespace zq
