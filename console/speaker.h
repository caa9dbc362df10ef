// The PC speaker, emulated as a square wave on the audio device.
#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace zq {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Frequency in Hz (0 = off), stamped with the console's monotonic clock
  // (std::chrono::steady_clock in milliseconds). Events come in time order;
  // each is heard a fixed short latency after its stamp, so the spacing of
  // events is kept exactly.
  virtual void Event(int frequency, Millis at) = 0;
  // The device format in use ("silent" when there is none), for diagnostics.
  virtual std::string Description() const { return "silent"; }
};

// Opens the default audio device; without one (or when SDL cannot open it)
// the speaker is silent, never an error on the screen.
std::unique_ptr<Speaker> OpenSpeaker();

// The same, opened on a thread of its own: finding out that there is no
// sound card can take the audio libraries a tenth of a second, which the
// first frame should not wait for. Events before the device is open are
// not heard (the game makes no sound in its first seconds).
std::unique_ptr<Speaker> OpenSpeakerInBackground();

}  // namespace zq
