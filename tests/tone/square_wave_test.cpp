#include "backends/shared/tone/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

#include "support/spectrum.h"

namespace zq {
namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 240;

SquareWave::Params Params48k() {
  SquareWave::Params p;
  p.sample_rate = kRate;
  p.latency_frames = 3 * kBuffer;
  p.ramp_frames = 48;
  return p;
}

// Console time at which the buffer starting at `frame` is asked for.
using Clock = std::function<double(int64_t frame)>;

Clock ExactClock(int rate) {
  return [rate](int64_t frame) { return static_cast<double>(frame) * 1000.0 / rate; };
}

// Plays the events as the audio callback would see them: an event reaches
// the renderer once the console clock has passed its stamp.
std::vector<int16_t> Play(const SquareWave::Params& params, const std::vector<ToneEvent>& events,
                          Millis length_ms, const Clock& clock, int buffer = kBuffer) {
  SquareWave wave(params);
  const int64_t total =
      length_ms * params.sample_rate / 1000 + params.latency_frames + 4 * params.ramp_frames;
  std::vector<int16_t> out(static_cast<size_t>((total / buffer + 1) * buffer));
  size_t next_event = 0;
  for (size_t start = 0; start < out.size(); start += static_cast<size_t>(buffer)) {
    const double now = clock(static_cast<int64_t>(start));
    while (next_event < events.size() && static_cast<double>(events[next_event].at) <= now) {
      wave.Add(events[next_event++]);
    }
    wave.Render(std::span<int16_t>(out.data() + start, static_cast<size_t>(buffer)), now);
  }
  return out;
}

struct Segment {
  size_t start;
  size_t length;
};

// Runs of sound: a band-limited wave passes through zero, and may land a
// frame or two on it, but never for long while it sounds.
std::vector<Segment> Segments(const std::vector<int16_t>& s) {
  constexpr size_t kMaxHole = 4;
  std::vector<Segment> result;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    for (size_t j = end; j < s.size() && j - end < kMaxHole; ++j) {
      if (s[j] != 0) end = j + 1;
    }
    result.push_back({i, end - i});
    i = end;
  }
  return result;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& s, Segment seg, int rate) {
  int changes = 0;
  for (size_t i = seg.start + 1; i < seg.start + seg.length; ++i) {
    if ((s[i] > 0) != (s[i - 1] > 0)) ++changes;
  }
  return changes / 2.0 / (static_cast<double>(seg.length) / rate);
}

int Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(s[i]));
  return peak;
}

TEST(SquareWaveTest, ToneLastsItsLengthToTheFrame) {
  struct Case {
    int rate;
    int frequency;
    Millis length;
  };
  const Case cases[] = {{48000, 1000, 5},  {48000, 125, 60}, {48000, 3000, 1},
                        {48000, 440, 500}, {44100, 1000, 5}, {44100, 800, 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz rate, " << c.length << " ms tone");
    SquareWave::Params p = Params48k();
    p.sample_rate = c.rate;
    p.ramp_frames = c.rate / 1000;
    const Millis on = 20;
    const auto out =
        Play(p, {{c.frequency, on}, {0, on + c.length}}, on + c.length + 50, ExactClock(c.rate));
    const auto segs = Segments(out);
    ASSERT_EQ(segs.size(), 1u);
    const double expected = static_cast<double>(c.length) * c.rate / 1000.0;
    EXPECT_NEAR(static_cast<double>(segs[0].length), expected, 1.0);
    // It starts the fixed latency after its stamp.
    EXPECT_NEAR(static_cast<double>(segs[0].start),
                static_cast<double>(on) * c.rate / 1000.0 + p.latency_frames, 1.0);
  }
}

// Tones given while the device was still opening (stamped before the
// first buffer, further back than the latency) are played from the first
// buffer on, each at its full length and with its spacing; a silence then
// brings the latency back.
TEST(SquareWaveTest, TonesGivenBeforeTheDeviceOpenedKeepTheirLengths) {
  const SquareWave::Params p = Params48k();
  SquareWave wave(p);
  // The device opens 100 ms after the first tone was asked for.
  const Millis open = 1000;
  wave.Add({440, open - 100});
  wave.Add({0, open - 95});    // a 5 ms tone
  wave.Add({880, open - 80});  // 10 ms later, 60 ms long
  wave.Add({0, open - 20});
  std::vector<int16_t> out(static_cast<size_t>(kRate));  // one second
  for (size_t start = 0; start < out.size(); start += kBuffer) {
    const double now = static_cast<double>(open) + static_cast<double>(start) * 1000.0 / kRate;
    if (start == static_cast<size_t>(kRate / 2)) wave.Add({1000, static_cast<Millis>(now)});
    if (start == static_cast<size_t>(kRate / 2 + 10 * kBuffer))
      wave.Add({0, static_cast<Millis>(now)});
    wave.Render(std::span<int16_t>(out.data() + start, kBuffer), now);
  }
  const auto segs = Segments(out);
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].start, 0u);
  EXPECT_NEAR(static_cast<double>(segs[0].length), 240.0, 1.0);
  EXPECT_NEAR(static_cast<double>(segs[1].start - segs[0].start), 20.0 * 48, 1.0);
  EXPECT_NEAR(static_cast<double>(segs[1].length), 60.0 * 48, 1.0);
  // After the silence, a tone starts the usual latency after its stamp.
  EXPECT_NEAR(static_cast<double>(segs[2].start), kRate / 2 + p.latency_frames, 2.0);
  EXPECT_NEAR(static_cast<double>(segs[2].length), 10.0 * kBuffer, 1.0);
}

TEST(SquareWaveTest, FrequencyMatchesTheEvent) {
  for (int frequency : {125, 440, 1000, 2500, 6000}) {
    SCOPED_TRACE(frequency);
    const auto out = Play(Params48k(), {{frequency, 10}, {0, 210}}, 260, ExactClock(kRate));
    const auto segs = Segments(out);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(ZeroCrossingFrequency(out, segs[0], kRate), frequency, frequency * 0.01 + 5);
  }
}

TEST(SquareWaveTest, FrequencyChangeLeavesNoGap) {
  // Directly, and the way tone after tone arrives: off and on at one moment.
  const std::vector<std::vector<ToneEvent>> sequences = {
      {{440, 10}, {880, 60}, {0, 110}},
      {{0, 10}, {440, 10}, {0, 60}, {880, 60}, {0, 110}},
  };
  for (const auto& events : sequences) {
    const auto out = Play(Params48k(), events, 160, ExactClock(kRate));
    const auto segs = Segments(out);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(static_cast<double>(segs[0].length), 100 * 48.0, 1.0);
    // Full level on both sides of the change: no dip either (every stretch
    // of 60 frames, more than half a period, reaches the square's top).
    const size_t change = segs[0].start + 50 * 48;
    for (size_t i = change - 120; i < change + 120; i += 30)
      ASSERT_GT(Peak(out, i, i + 60), kSpeakerAmplitude * 3 / 4) << i;
    EXPECT_NEAR(ZeroCrossingFrequency(out, {segs[0].start + 48, 48 * 48}, kRate), 440, 25);
    EXPECT_NEAR(ZeroCrossingFrequency(out, {change + 48, 48 * 48}, kRate), 880, 25);
  }
}

TEST(SquareWaveTest, SilenceIsSilent) {
  const std::vector<std::vector<ToneEvent>> sequences = {
      {}, {{0, 10}, {0, 50}}, {{440, 10}, {0, 10}}};
  for (const auto& events : sequences) {
    const auto out = Play(Params48k(), events, 200, ExactClock(kRate));
    for (int16_t s : out) ASSERT_EQ(s, 0);
  }
  // And after a tone, nothing lingers.
  const auto out = Play(Params48k(), {{440, 10}, {0, 20}}, 400, ExactClock(kRate));
  const auto segs = Segments(out);
  ASSERT_EQ(segs.size(), 1u);
  for (size_t i = segs[0].start + segs[0].length; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
}

// Each end of a tone rises from silence and falls back to it over the ramp,
// frame by frame: no end is a step.
TEST(SquareWaveTest, EdgesDoNotClick) {
  const SquareWave::Params p = Params48k();
  struct Case {
    const char* name;
    std::vector<ToneEvent> events;
    int latency;
  };
  // With no latency every event comes too late to be seen ahead: the fade
  // then runs after the off instead of before it.
  const Case cases[] = {
      {"long", {{440, 10}, {0, 110}}, p.latency_frames},
      {"short", {{2000, 10}, {0, 11}}, p.latency_frames},
      {"sequence", {{300, 10}, {0, 15}, {600, 20}, {0, 25}}, p.latency_frames},
      {"late events", {{440, 10}, {0, 110}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SquareWave::Params q = p;
    q.latency_frames = c.latency;
    const auto out = Play(q, c.events, 200, ExactClock(kRate));
    const auto segs = Segments(out);
    ASSERT_FALSE(segs.empty());
    for (const Segment& seg : segs) {
      for (size_t j = 0; j < static_cast<size_t>(p.ramp_frames) && j < seg.length; ++j) {
        const int bound = p.amplitude * static_cast<int>(j + 1) / p.ramp_frames + 1;
        ASSERT_LE(std::abs(out[seg.start + j]), bound) << "rise, frame " << j;
        ASSERT_LE(std::abs(out[seg.start + seg.length - 1 - j]), bound) << "fall, frame " << j;
      }
    }
  }
}

TEST(SquareWaveTest, CallbackTimingKeepsToneLengths) {
  struct Case {
    const char* name;
    Clock clock;
  };
  const Case cases[] = {
      {"jitter of 3 ms",
       [](int64_t frame) {
         const int64_t n = frame / kBuffer;
         return static_cast<double>(frame) / 48 + static_cast<double>(n * 7919 % 7) - 3;
       }},
      {"bursts of four buffers",
       [](int64_t frame) { return static_cast<double>(frame / (4 * kBuffer) * 4 * 5); }},
      {"device 2 % fast", [](int64_t frame) { return static_cast<double>(frame) / 48 / 1.02; }},
      {"device 2 % slow", [](int64_t frame) { return static_cast<double>(frame) / 48 * 1.02; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ToneEvent> events;
    for (int i = 0; i < 20; ++i) {
      events.push_back({500 + 100 * i, 20 + 40 * i});
      events.push_back({0, 25 + 40 * i});
    }
    // A long tone, too: the clocks drift apart while it sounds.
    events.push_back({440, 900});
    events.push_back({0, 1400});
    const auto out = Play(Params48k(), events, 1500, c.clock);
    const auto segs = Segments(out);
    ASSERT_EQ(segs.size(), 21u);
    for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(static_cast<double>(segs[i].length), 240, 2.0);
    EXPECT_NEAR(static_cast<double>(segs[20].length), 500 * 48, 48 * 12);
  }
}

// One second from the middle of a long tone, well past its fade-in.
std::vector<int16_t> SteadySecond(int rate, int frequency) {
  SquareWave::Params p = Params48k();
  p.sample_rate = rate;
  p.ramp_frames = rate / 1000;
  p.latency_frames = rate * 15 / 1000;
  const auto out = Play(p, {{frequency, 10}, {0, 1210}}, 1260, ExactClock(rate));
  const size_t from = static_cast<size_t>(rate) * 10 / 1000 +
                      static_cast<size_t>(p.latency_frames) + static_cast<size_t>(rate / 20);
  return std::vector<int16_t>(out.begin() + static_cast<ptrdiff_t>(from),
                              out.begin() + static_cast<ptrdiff_t>(from) + rate);
}

// No tone carries anything that is not one of its harmonics below half
// the rate louder than 70 dB under its fundamental; the fundamental has the
// speaker's amplitude, and no sample goes beyond it. A tone above half the
// rate cannot be played: it is silence, to the same 70 dB.
TEST(SquareWaveTest, EveryToneIsFreeOfAliases) {
  for (int rate : {48000, 44100}) {
    for (int frequency : testing::GameTones()) {
      SCOPED_TRACE(::testing::Message() << frequency << " Hz at " << rate << " Hz");
      const auto second = SteadySecond(rate, frequency);
      const testing::Purity purity = testing::SecondPurity(second, frequency);
      EXPECT_LE(purity.Decibels(kSpeakerAmplitude), -70.0) << "at " << purity.other_hz << " Hz";
      if (2 * frequency < rate) {
        EXPECT_NEAR(purity.fundamental, kSpeakerAmplitude, kSpeakerAmplitude * 0.001);
      }
      EXPECT_LE(Peak(second, 0, second.size()), kSpeakerAmplitude);
    }
  }
}

// The measure finds aliases where there are some: a plain square (every
// sample at the top or the bottom) has them some 10 dB under the
// fundamental at 10 and 12 kHz, and 27 dB under at 1.1 kHz.
TEST(SquareWaveTest, APlainSquareFailsTheAliasMeasure) {
  for (int frequency : {1100, 10000, 12001}) {
    SCOPED_TRACE(frequency);
    std::vector<int16_t> plain(static_cast<size_t>(kRate));
    for (size_t i = 0; i < plain.size(); ++i) {
      const double phase = std::fmod(static_cast<double>(i) * frequency / kRate, 1.0);
      plain[i] = static_cast<int16_t>(phase < 0.5 ? kSpeakerAmplitude : -kSpeakerAmplitude);
    }
    EXPECT_GT(testing::SecondPurity(plain, frequency).Decibels(), -60.0);
  }
}

// The short-tone measure of the end-to-end check, on what a wipe to the
// seams begins with: 10 ms at 10 kHz, read inside its fades.
TEST(SquareWaveTest, TheShortToneMeasureSeesAliases) {
  const auto out = Play(Params48k(), {{10000, 10}, {0, 20}}, 40, ExactClock(kRate));
  const auto segs = Segments(out);
  ASSERT_EQ(segs.size(), 1u);
  const std::span<const int16_t> inside(out.data() + segs[0].start + 72, segs[0].length - 144);
  EXPECT_LE(testing::WindowedPurity(inside, kRate, 10000).Decibels(), -70.0);
  std::vector<int16_t> plain(inside.size());
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<int16_t>(i * 10000 % kRate < kRate / 2 ? 6500 : -6500);
  EXPECT_GT(testing::WindowedPurity(plain, kRate, 10000).Decibels(), -30.0);
}

// The level everywhere, fades included: no frame of any tone, nor of a
// change from one to the next, goes beyond the amplitude.
TEST(SquareWaveTest, NoFrameGoesBeyondTheAmplitude) {
  std::vector<ToneEvent> events;
  Millis t = 10;
  for (int f : testing::GameTones()) {
    events.push_back({f, t});
    t += 7;
  }
  events.push_back({0, t});
  const auto out = Play(Params48k(), events, t + 20, ExactClock(kRate));
  EXPECT_LE(Peak(out, 0, out.size()), kSpeakerAmplitude);
  EXPECT_GT(Peak(out, 0, out.size()), kSpeakerAmplitude * 99 / 100);
}

}  // namespace
}  // namespace zq
