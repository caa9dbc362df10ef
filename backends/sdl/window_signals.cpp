#include "backends/sdl/window_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "backends/shared/audio/sdl_support.h"

namespace zq::sdl {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handlers reach: only process-wide state can be, and Install
// allows one WindowSignals at a time, which owns it while it lives.
struct HandlerState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t break_pending = 0;
  volatile sig_atomic_t termination = 0;  // signal number, 0 = none
  int wake_write = -1;
  struct sigaction previous[NSIG] = {};
};
HandlerState g_state;

void OnSignal(int signo) {
  const int saved = errno;
  if (signo == SIGINT) {
    g_state.break_pending = 1;
  } else {
    g_state.termination = signo;
  }
  if (g_state.wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_state.wake_write, &byte, 1);
  }
  errno = saved;
}

}  // namespace

std::unique_ptr<WindowSignals> WindowSignals::Install(bool wake_sdl) {
  if (g_state.active) return nullptr;
  std::unique_ptr<WindowSignals> signals(new WindowSignals);
  int fds[2];
  // Kept above the standard descriptors, which may be closed.
  if (pipe2(fds, O_CLOEXEC) == 0) {
    const int low[2] = {fds[0], fds[1]};
    for (int& fd : fds) {
      if (fd <= STDERR_FILENO) fd = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
    for (int i = 0; i < 2; ++i)
      if (low[i] != fds[i]) close(low[i]);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    signals->pipe_read_ = fds[0];
    g_state.wake_write = fds[1];
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  g_state.break_pending = 0;
  g_state.termination = 0;
  g_state.active = 1;
  for (int signo : kSignals) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signo, &action, &g_state.previous[signo]);
  }
  if (wake_sdl) signals->WakeSdl();
  return signals;
}

bool WindowSignals::WakeSdl() {
  if (thread_started_) return true;
  if (pipe_read_ < 0) return false;
  // The thread blocks in read; a signal that came before it started is
  // still in the pipe and wakes the first wait.
  fcntl(pipe_read_, F_SETFL, fcntl(pipe_read_, F_GETFL) & ~O_NONBLOCK);
  thread_started_ = pthread_create(&thread_, nullptr, &WindowSignals::Wake, this) == 0;
  if (!thread_started_) fcntl(pipe_read_, F_SETFL, O_NONBLOCK);
  return thread_started_;
}

WindowSignals::~WindowSignals() {
  for (int signo : kSignals) sigaction(signo, &g_state.previous[signo], nullptr);
  const int write_end = g_state.wake_write;
  g_state.wake_write = -1;
  if (write_end >= 0) close(write_end);  // the thread reads the end of the pipe and stops
  if (thread_started_) pthread_join(thread_, nullptr);
  if (pipe_read_ >= 0) close(pipe_read_);
  g_state.active = 0;
}

void* WindowSignals::Wake(void* self) {
  KeepSignalsOff();
  const int fd = static_cast<WindowSignals*>(self)->pipe_read_;
  char buffer[16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Any event ends SDL's wait; the window looks at the flags after it.
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }
  SDL_TLSCleanup();
  return nullptr;
}

void WindowSignals::Drain() {
  if (thread_started_ || pipe_read_ < 0) return;
  char buffer[16];
  while (read(pipe_read_, buffer, sizeof buffer) > 0) {
  }
}

bool WindowSignals::TakeBreak() {
  if (!g_state.break_pending) return false;
  g_state.break_pending = 0;
  return true;
}

std::optional<int> WindowSignals::Termination() const {
  if (g_state.termination) return static_cast<int>(g_state.termination);
  return std::nullopt;
}

}  // namespace zq::sdl
