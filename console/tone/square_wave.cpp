#include "console/tone/square_wave.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zq {

namespace {
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

SquareWave::SquareWave(Params params) : params_(params) {
  params_.sample_rate = std::max(params_.sample_rate, 1000);
  params_.latency_frames = std::max(params_.latency_frames, 0);
  params_.ramp_frames = std::max(params_.ramp_frames, 1);
  UpdateLookAhead();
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
      phase_ = 0.0;  // every tone starts at the same point of its wave
    } else {
      const int level = params_.amplitude * gain_ / ramp;
      sample = static_cast<int16_t>(phase_ < 0.5 ? level : -level);
      phase_ += static_cast<double>(sounding_) / params_.sample_rate;
      phase_ -= std::floor(phase_);
    }
    ++position_;
  }
}

}  // namespace zq
