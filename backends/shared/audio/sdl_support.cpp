#include "backends/shared/audio/sdl_support.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace zq::sdl {

void SDLCALL DiscardLog(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                        const char* /*message*/) {}

void KeepSignalsOff() {
  sigset_t outside;
  sigfillset(&outside);
  // SIGXFSZ is raised on the thread whose write met the file size limit
  // (SDL's disk audio thread, started from here): blocked, it would stay
  // pending there for good while the writes fail unseen.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGXFSZ})
    sigdelset(&outside, sig);
  pthread_sigmask(SIG_BLOCK, &outside, nullptr);
}

StderrSilenced::StderrSilenced() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ < 0 || null_fd < 0) {
    if (null_fd >= 0) close(null_fd);
    return;
  }
  dup2(null_fd, STDERR_FILENO);
  close(null_fd);
}

StderrSilenced::~StderrSilenced() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace zq::sdl
