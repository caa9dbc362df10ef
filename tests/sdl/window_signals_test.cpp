// The window's signals are installed before SDL starts (the window's start
// may wait for a window manager, and a signal must end that wait), and
// what came before SDL's event wait was woken by them still wakes it.
#include "backends/sdl/window_signals.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "tests/support/scoped_env.h"

namespace zq::sdl {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(WindowSignalsTest, EachSignalIsNotedAndWakesTheStartsWait) {
  struct Case {
    int signo;
    bool is_break;  // SIGINT is the PC's Ctrl-Break; the others end the game
  };
  for (const Case& c : {Case{SIGINT, true}, Case{SIGTERM, false}, Case{SIGHUP, false}}) {
    SCOPED_TRACE(c.signo);
    auto signals = WindowSignals::Install(false);
    ASSERT_NE(signals, nullptr);
    ASSERT_GE(signals->WakeDescriptor(), 0);
    EXPECT_FALSE(Readable(signals->WakeDescriptor()));
    std::raise(c.signo);
    EXPECT_TRUE(Readable(signals->WakeDescriptor()));
    signals->Drain();
    EXPECT_FALSE(Readable(signals->WakeDescriptor()));
    EXPECT_EQ(signals->TakeBreak(), c.is_break);
    EXPECT_FALSE(signals->TakeBreak());  // taken
    if (c.is_break) {
      EXPECT_EQ(signals->Termination(), std::nullopt);
    } else {
      EXPECT_EQ(signals->Termination(), c.signo);
    }
  }
}

TEST(WindowSignalsTest, OnlyOneAtATimeAndThePreviousHandlersComeBack) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  {
    auto signals = WindowSignals::Install(false);
    ASSERT_NE(signals, nullptr);
    EXPECT_EQ(WindowSignals::Install(false), nullptr);
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
}

TEST(WindowSignalsTest, ASignalBeforeSdlStartedWakesItsFirstWait) {
  const ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  auto signals = WindowSignals::Install(false);
  ASSERT_NE(signals, nullptr);
  std::raise(SIGTERM);  // while the window is being made
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  ASSERT_TRUE(signals->WakeSdl());
  EXPECT_EQ(signals->WakeDescriptor(), -1);  // the thread reads the pipe now
  // Lost, the wake-up would leave this wait to its minute and the test to
  // fail; kept, it ends the wait with the thread's event.
  SDL_Event event{};
  bool woken = false;
  while (!woken && SDL_WaitEventTimeout(&event, 60'000) == 1) woken = event.type == SDL_USEREVENT;
  EXPECT_TRUE(woken);
  EXPECT_EQ(signals->Termination(), SIGTERM);
  signals.reset();  // the thread ends before SDL's events do
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace zq::sdl
