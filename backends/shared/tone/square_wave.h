// The PC speaker as a pure signal: speaker events (a frequency or 0 = off,
// stamped with the console's millisecond clock) in, mono 16-bit samples out.
// It knows nothing of SDL, so it can be tested offline.
//
// The wave is a square built from its odd harmonics below half the sample
// rate, so no harmonic folds back as a tone the speaker never made: at low
// tones it is as sharp a square as the rate allows, and above a third of
// the rate (where the third harmonic no longer fits) it is a sine. Each
// edge lies at its exact time, however it falls between two samples.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "console/backend.h"

namespace zq {

// What every speaker of the game shares, the native one on SDL and the
// page's on WebAudio.
// The amplitude of a tone's fundamental, out of 32768: the PC speaker is
// loud and harsh, a fifth of full scale is plenty. No sample of any tone
// goes beyond it: the band-limited square's ringing stays below a sine's
// crest.
constexpr int kSpeakerAmplitude = 6500;
// Each end of a tone fades over this long, inside the tone.
constexpr Millis kSpeakerRampMillis = 1;
// A tone is heard this long after its stamp, so the spacing of tones is
// kept exactly even when the device asks for sound in bursts.
constexpr Millis kSpeakerLatencyMillis = 15;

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
    int latency_frames = kSpeakerLatencyMillis * 48;
    // Length of the fade at each end of a tone; it falls inside the tone, so
    // a tone keeps its length and no edge is a step.
    int ramp_frames = kSpeakerRampMillis * 48;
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

 private:
  int64_t FrameOf(Millis at) const;
  int64_t MillisToFrames(Millis t) const;
  void TrackClock(double now);
  void UpdateLookAhead();
  void SetVoice(int frequency);
  struct Batch;
  void Flush(Batch& batch) const;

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

  int frequency_ = 0;   // the speaker's current setting
  int sounding_ = 0;    // the frequency still heard (also during a fade-out)
  double phase_ = 0.0;  // 0..1 through one period
  int voice_ = 0;       // the frequency harmonics_ is for
  // The amplitudes of the odd harmonics 1, 3, 5, ... below half the rate.
  std::vector<double> harmonics_;
  int gain_ = 0;              // 0..ramp_frames
  int64_t next_frame_ = 0;    // frame of the first pending event
  bool next_is_off_ = false;  // the speaker is off after the events at next_frame_
};

}  // namespace zq
