// What every use of SDL here shares: SDL keeps its hands off our signals and
// its messages (and the audio libraries' ones) off the user's terminal.
// Nothing here calls SDL, so the speaker, which loads SDL only when a tone
// is wanted, can use it too.
#pragma once

#include <SDL_log.h>

namespace zq::sdl {

// Before any SDL_Init*: set SDL_HINT_NO_SIGNAL_HANDLERS, so SDL leaves our
// signals alone, and this as SDL's log output function, which drops SDL's
// messages.
void SDLCALL DiscardLog(void* userdata, int category, SDL_LogPriority priority,
                        const char* message);

// For the threads this program starts: signals from outside are the main
// thread's business, so they are blocked here (and in the threads SDL
// starts from here). Faults, and a write past the file size limit, which
// are the thread's own doing, stay deliverable.
void KeepSignalsOff();

// While alive, the process's stderr goes to /dev/null. Libraries below SDL
// (ALSA's, for one) print straight to stderr when a device cannot be opened.
class StderrSilenced {
 public:
  StderrSilenced();
  ~StderrSilenced();
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace zq::sdl
