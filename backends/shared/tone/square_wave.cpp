#include "backends/shared/tone/square_wave.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zq {

namespace {
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr double kPi = 3.14159265358979323846;
// The lowest tone the console sounds, which needs the most harmonics.
constexpr int kLowestTone = 19;
// Harmonics above this share of half the rate fade out toward it, so that a
// change of frequency that takes one over the top does not make it vanish
// in a step (a click).
constexpr double kTaperFrom = 0.9;
// Every tone starts at the crest of its wave, in the middle of the square's
// high half: its first frame is not a zero.
constexpr double kStartPhase = 0.25;

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

SquareWave::SquareWave(Params params) : params_(params) {
  params_.sample_rate = std::max(params_.sample_rate, 1000);
  params_.latency_frames = std::max(params_.latency_frames, 0);
  params_.ramp_frames = std::max(params_.ramp_frames, 1);
  // The audio thread never allocates: room for the lowest tone's harmonics.
  harmonics_.reserve(static_cast<size_t>(params_.sample_rate / 2 / kLowestTone / 2 + 1));
  phase_ = kStartPhase;
  UpdateLookAhead();
}

// The square's Fourier series, 4/pi (sin x + sin 3x / 3 + sin 5x / 5 + ...),
// up to half the rate and scaled so that the fundamental has the speaker's
// amplitude. Its partial sums never reach beyond the fundamental's crest,
// so the ringing of the edges stays within the amplitude too.
void SquareWave::SetVoice(int frequency) {
  voice_ = frequency;
  harmonics_.clear();
  const double nyquist = params_.sample_rate / 2.0;
  for (int k = 1; static_cast<double>(k) * frequency < nyquist; k += 2) {
    if (harmonics_.size() == harmonics_.capacity()) break;  // below the lowest tone
    const double x = static_cast<double>(k) * frequency / nyquist;
    double weight = 1.0;
    if (k > 1 && x > kTaperFrom) {
      const double c = std::cos(kPi / 2 * (x - kTaperFrom) / (1.0 - kTaperFrom));
      weight = c * c;
    }
    harmonics_.push_back(params_.amplitude * weight / k);
  }
}

// The frames of a buffer that sound, waiting for the wave: where each goes,
// its phase and its gain. Worked out together, so that the harmonics of
// many frames are summed side by side.
struct SquareWave::Batch {
  static constexpr size_t kSize = 32;
  int16_t* to[kSize] = {};
  double phase[kSize] = {};
  double gain[kSize] = {};
  size_t count = 0;
};

// sin kx for the odd k by the recurrence sin (k + 2)x = 2 cos 2x sin kx -
// sin (k - 2)x: one sine per frame, whatever the number of harmonics.
void SquareWave::Flush(Batch& batch) const {
  if (batch.count == 0) return;
  constexpr size_t n = Batch::kSize;  // a fixed count, whole lanes for the compiler
  double twice_cos2[n], previous[n], current[n], value[n];
  const double fundamental = harmonics_.empty() ? 0.0 : harmonics_[0];
  for (size_t j = 0; j < n; ++j) {
    const double s1 = std::sin(2 * kPi * batch.phase[j]);
    twice_cos2[j] = 2.0 - 4.0 * s1 * s1;
    previous[j] = -s1;
    current[j] = s1;
    value[j] = fundamental * s1;
  }
  for (size_t i = 1; i < harmonics_.size(); ++i) {
    const double weight = harmonics_[i];
    for (size_t j = 0; j < n; ++j) {
      const double next = twice_cos2[j] * current[j] - previous[j];
      previous[j] = current[j];
      current[j] = next;
      value[j] += weight * next;
    }
  }
  for (size_t j = 0; j < batch.count; ++j) {
    *batch.to[j] = static_cast<int16_t>(std::lround(value[j] * batch.gain[j]));
  }
  batch.count = 0;
}

int64_t SquareWave::FrameOf(Millis at) const { return MillisToFrames(at) + shift_; }

int64_t SquareWave::MillisToFrames(Millis t) const {
  return FloorDiv(t * params_.sample_rate + 500, 1000);
}

void SquareWave::Add(ToneEvent event) {
  if (!pending_.empty() || frequency_ != 0 || gain_ != 0) event.at = std::max(event.at, last_at_);
  last_at_ = event.at;
  pending_.push_back(event);
}

// The audio device's clock and the console's clock drift apart, and the
// moments at which buffers are asked for jitter or come in bursts. The shift
// between the clocks follows the furthest the renderer has run ahead of the
// console (so a fresh event is never late) and creeps back when the device
// lags. It moves freely only while the speaker is idle. While a tone sounds
// or events wait it holds, so tones keep their length to the frame, and only
// when the latency has shrunk to half or grown to three times does it move, a
// frame or two per buffer.
void SquareWave::TrackClock(double now) {
  const int64_t latency = params_.latency_frames;
  const auto now_frames = static_cast<int64_t>(std::floor(now * params_.sample_rate / 1000.0));
  const int64_t want = position_ - now_frames + latency;
  if (!anchored_) {
    // Events given while the device was still opening are already older
    // than the latency: the first of them starts now and the rest keep
    // their spacing, so every tone keeps its length.
    shift_ =
        pending_.empty() ? want : std::max(want, position_ - MillisToFrames(pending_.front().at));
    hold_ = shift_ - want;
    anchored_ = true;
    return;
  }
  const bool idle = Idle();
  if (idle) hold_ = 0;
  const int64_t error = want + hold_ - shift_;  // > 0: events would come closer than the latency
  const int64_t far = 8 * std::max<int64_t>(latency, params_.sample_rate / 100);
  if (std::abs(error) > far || (error > 0 && (idle || error > latency))) {
    shift_ = want + hold_;
  } else if (idle && error < 0) {
    shift_ -= (-error + 7) / 8;
  } else if (error > latency / 2) {
    shift_ += 2;
  } else if (error < -2 * latency) {
    shift_ -= 2;
  }
}

void SquareWave::UpdateLookAhead() {
  next_frame_ = kNever;
  next_is_off_ = false;
  if (pending_.empty()) return;
  next_frame_ = FrameOf(pending_.front().at);
  // Events that fall on the same frame act as one: an off followed by an on
  // at the same moment (a tone after a tone) must not fade out in between.
  int setting = 0;
  for (const ToneEvent& event : pending_) {
    if (FrameOf(event.at) > next_frame_) break;
    setting = event.frequency;
  }
  next_is_off_ = setting == 0;
}

void SquareWave::Render(std::span<int16_t> out, double now) {
  TrackClock(now);
  UpdateLookAhead();
  const int ramp = params_.ramp_frames;
  Batch batch;
  for (int16_t& sample : out) {
    while (!pending_.empty() && next_frame_ <= position_) {
      const bool was_off = frequency_ == 0 && gain_ == 0;
      frequency_ = pending_.front().frequency;
      if (was_off && frequency_ != 0) onset_ = Onset{position_, pending_.front().at};
      pending_.pop_front();
      if (pending_.empty() || FrameOf(pending_.front().at) > next_frame_) UpdateLookAhead();
    }
    if (frequency_ != 0) sounding_ = frequency_;

    // The fade-out ends on the frame the speaker goes off, when that is known
    // ahead; an off that comes too late to see fades out after it.
    int target = 0;
    if (frequency_ != 0) {
      target = ramp;
      if (next_is_off_) {
        target = static_cast<int>(std::clamp<int64_t>(next_frame_ - position_, 0, ramp));
      }
    }
    // One step per frame at most: a known fade is followed exactly, and a
    // late off still fades instead of stopping dead.
    if (target > gain_) ++gain_;
    if (target < gain_) --gain_;

    if (gain_ == 0 || sounding_ == 0) {
      sample = 0;
      sounding_ = (frequency_ != 0) ? frequency_ : 0;
      phase_ = kStartPhase;  // every tone starts at the same point of its wave
    } else {
      // A change of frequency keeps the phase: the wave goes on without a step.
      if (sounding_ != voice_) {
        Flush(batch);
        SetVoice(sounding_);
      }
      batch.to[batch.count] = &sample;
      batch.phase[batch.count] = phase_;
      batch.gain[batch.count] = static_cast<double>(gain_) / ramp;
      if (++batch.count == Batch::kSize) Flush(batch);
      phase_ += static_cast<double>(sounding_) / params_.sample_rate;
      phase_ -= std::floor(phase_);
    }
    ++position_;
  }
  Flush(batch);
}

}  // namespace zq
