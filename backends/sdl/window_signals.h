// SIGINT, SIGTERM and SIGHUP for the window program, with the terminal
// program's meanings: SIGINT is the PC's Ctrl-Break, the other two end the
// program at once. The handlers only take note and write a byte to a pipe:
// the window's own wait watches that pipe, or, where the window waits in
// SDL's event wait (which sleeps through signals), a thread of ours reads it
// and wakes that wait.
#pragma once

#include <pthread.h>

#include <memory>
#include <optional>

namespace zq::sdl {

class WindowSignals {
 public:
  // Returns nullptr when another WindowSignals is installed (the handlers
  // are the process's). Needs nothing of SDL, so that a signal has its
  // meaning from the program's first moment. `wake_sdl`: start the thread
  // that wakes SDL's event wait at once (SDL's events must be running);
  // without it the caller watches WakeDescriptor() itself, or starts the
  // thread later with WakeSdl().
  static std::unique_ptr<WindowSignals> Install(bool wake_sdl = true);
  // Gives the signals back as they were.
  ~WindowSignals();
  WindowSignals(const WindowSignals&) = delete;
  WindowSignals& operator=(const WindowSignals&) = delete;

  // SIGINT arrived since the last call.
  bool TakeBreak();
  // The number of a terminating signal that arrived, if any.
  std::optional<int> Termination() const;
  // From now on a signal wakes SDL's event wait (SDL's events must be
  // running). False when the thread could not start.
  bool WakeSdl();
  // Readable once a signal has arrived (installed without the thread);
  // Drain empties it. -1 when there is no pipe.
  int WakeDescriptor() const { return thread_started_ ? -1 : pipe_read_; }
  void Drain();

 private:
  WindowSignals() = default;
  static void* Wake(void* self);

  int pipe_read_ = -1;
  bool thread_started_ = false;
  pthread_t thread_{};
};

}  // namespace zq::sdl
