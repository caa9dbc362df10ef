// The PC speaker, emulated as a band-limited square wave on the audio device.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/backend.h"

namespace zq {

class Speaker {
 public:
  // Lets the speaker finish what it was given first (see Drain).
  virtual ~Speaker() = default;
  // Frequency in Hz (0 = off), stamped with the console's monotonic clock.
  // Events come in time order; each is heard a fixed short latency after
  // its stamp, so the spacing of events is kept exactly.
  virtual void Event(int frequency, Millis at) = 0;
  // Returns once everything given so far has been heard (true), or after
  // the latency and the rest of the last tone at most (false: a tone was
  // still sounding).
  virtual bool Drain() { return true; }
  // The device in use ("silent" when there is none, "closed" while nothing
  // needs it), for diagnostics and tests.
  virtual std::string Description() const { return "silent"; }
  // For the figures: how long after its stamp the latest tone that followed
  // a silence was handed to the device (the buffer's time plus the tone's
  // place in it).
  virtual std::optional<double> LastOnsetDelay() const { return std::nullopt; }
};

// The speaker of both programs. It opens nothing until a tone is wanted;
// then a thread of its own opens the default audio device (finding out
// that there is no sound card can take the audio libraries a tenth of a
// second, which the game should not wait for) and the tones given
// meanwhile are played from the moment it is open, each at its full
// length. After a second of silence the device is closed again. Without a
// device, or a thread to open it with, the speaker is silent, never an
// error on the screen. The program's own threads keep their signal masks.
std::unique_ptr<Speaker> MakeSpeaker();

// The same speaker with the device opened now, before it returns.
std::unique_ptr<Speaker> OpenSpeaker();

}  // namespace zq
