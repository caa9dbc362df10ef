// The PC speaker as a pure signal: speaker events (a frequency or 0 = off,
// stamped with the console's millisecond clock) in, mono 16-bit samples out.
// It knows nothing of SDL, so it can be tested offline.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "console/backend.h"

namespace zq {

// The PC speaker is loud and harsh; a fifth of full scale is plenty.
constexpr int kSpeakerAmplitude = 6500;

struct ToneEvent {
  int frequency = 0;  // Hz, 0 = off
  Millis at = 0;      // console time
};

class SquareWave {
 public:
  struct Params {
    int sample_rate = 48000;
    // Events are applied this many frames after the console time they carry,
    // so that an event always reaches the renderer before its time comes and
    // the spacing between events is kept to the frame.
    int latency_frames = 720;
    // Length of the fade at each end of a tone; it falls inside the tone, so
    // a tone keeps its length and no edge is a step.
    int ramp_frames = 48;
    int amplitude = kSpeakerAmplitude;
  };

  explicit SquareWave(Params params);

  // Events must come in time order; one stamped earlier than the last is
  // taken as simultaneous with it.
  void Add(ToneEvent event);

  // Fills `out` with the next frames. `now` is the console time (in
  // milliseconds, with their fraction) at which the buffer is asked for; it
  // ties the console clock to the sample clock.
  void Render(std::span<int16_t> out, double now);

  int64_t FramesRendered() const { return position_; }
  // Nothing sounds and nothing waits to be played.
  bool Idle() const { return frequency_ == 0 && gain_ == 0 && pending_.empty(); }
  // How much later than the latency events are heard, after events that
  // came before the first buffer (0 once a silence has let it catch up).
  int64_t HoldFrames() const { return hold_; }
  // Frames still to render before an event stamped `at` is played
  // (negative once it has been).
  int64_t FramesUntil(Millis at) const { return FrameOf(at) - position_; }

  // Where the latest tone after a silence began, for the figures: its first
  // frame and the stamp of the event that asked for it.
  struct Onset {
    int64_t frame = 0;
    Millis at = 0;
  };
  std::optional<Onset> TakeOnset() {
    std::optional<Onset> onset = onset_;
    onset_.reset();
    return onset;
  }
  const Params& GetParams() const { return params_; }

 private:
  int64_t FrameOf(Millis at) const;
  int64_t MillisToFrames(Millis t) const;
  void TrackClock(double now);
  void UpdateLookAhead();

  Params params_;
  std::deque<ToneEvent> pending_;
  bool anchored_ = false;
  int64_t shift_ = 0;  // sample clock frame = console time in frames + shift_
  // Frames by which shift_ is later than the latency asks, because events
  // came before the device could play them; given back in the next silence.
  int64_t hold_ = 0;
  int64_t position_ = 0;  // frames rendered so far

  Millis last_at_ = 0;  // stamp of the latest event added
  std::optional<Onset> onset_;

  int frequency_ = 0;         // the speaker's current setting
  int sounding_ = 0;          // the frequency still heard (also during a fade-out)
  double phase_ = 0.0;        // 0..1 through one period
  int gain_ = 0;              // 0..ramp_frames
  int64_t next_frame_ = 0;    // frame of the first pending event
  bool next_is_off_ = false;  // the speaker is off after the events at next_frame_
};

}  // namespace zq
