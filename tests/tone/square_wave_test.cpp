#include "console/tone/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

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

// Runs of non-zero samples: a square wave is never zero while it sounds.
std::vector<Segment> Segments(const std::vector<int16_t>& s) {
  std::vector<Segment> result;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && s[j] != 0) ++j;
    result.push_back({i, j - i});
    i = j;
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

int MaxEnvelopeStep(const std::vector<int16_t>& s) {
  int worst = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    worst = std::max(worst, std::abs(std::abs(s[i]) - std::abs(s[i - 1])));
  }
  return worst;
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
    SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.length << " ms tone");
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
    // Full level on both sides of the change: no dip either.
    const size_t change = segs[0].start + 50 * 48;
    for (size_t i = change - 100; i < change + 100; ++i)
      ASSERT_EQ(std::abs(out[i]), kSpeakerAmplitude) << i;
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

TEST(SquareWaveTest, EdgesDoNotClick) {
  const SquareWave::Params p = Params48k();
  const int bound = p.amplitude / p.ramp_frames + 1;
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
    ASSERT_FALSE(Segments(out).empty());
    EXPECT_LE(MaxEnvelopeStep(out), bound);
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

}  // namespace
}  // namespace zq
