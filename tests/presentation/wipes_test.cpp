#include "presentation/wipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "console/random.h"
#include "presentation/wipe_effects.h"
#include "support/harness.h"

namespace zq {
namespace {

using testing::ScreenRig;
using Pos = std::pair<int, int>;  // column, row

constexpr std::string_view kFill = "\xDB";
constexpr Cell kBefore{'x', 0x2C};  // light red on green: nothing a wipe paints

struct HoldRecord {
  int frequency;
  int duration;
  Millis start;
  Millis end;
  size_t paints_before;  // paints made before this hold
  TextScreen screen;     // the console's screen when the hold began
};

// Paints the real console and notes every paint and hold; random numbers may
// be forced to choose seams.
class RecordingCanvas : public WipeCanvas {
 public:
  RecordingCanvas(ScreenRig& rig, int colour, bool sound)
      : inner_(rig.con, kFill, colour, sound), con_(rig.con), backend_(rig.backend) {}

  void Paint(int column, int row) override {
    if (paints.empty()) randoms_before_first_paint = random_calls;
    paints.emplace_back(column, row);
    inner_.Paint(column, row);
  }
  void Hold(int frequency, int duration) override {
    const Millis start = backend_.Now();
    const TextScreen screen = con_.Screen();
    inner_.Hold(frequency, duration);
    holds.push_back(HoldRecord{frequency, duration, start, backend_.Now(), paints.size(), screen});
  }
  int RandomBelow(int n) override {
    ++random_calls;
    if (!forced.empty()) {
      const int v = forced.front();
      forced.pop_front();
      return v;
    }
    return inner_.RandomBelow(n);
  }
  bool Sound() const override { return inner_.Sound(); }

  std::vector<Pos> paints;
  std::vector<HoldRecord> holds;
  std::deque<int> forced;
  int random_calls = 0;
  int randoms_before_first_paint = -1;

 private:
  ConsoleWipeCanvas inner_;
  Console& con_;
  ScriptedBackend& backend_;
};

struct WipeRun {
  explicit WipeRun(WipeKind kind, bool sound, int colour = 9, uint64_t seed = 7) : rig(seed) {
    rig.FillScreen(kBefore.ch, kBefore.attr);
    canvas = std::make_unique<RecordingCanvas>(rig, colour, sound);
    RunWipe(*canvas, kind);
  }
  ScreenRig rig;
  std::unique_ptr<RecordingCanvas> canvas;
};

int HoldCount(WipeKind kind) {
  switch (kind) {
    case WipeKind::kFromCentre:
      return 10;
    case WipeKind::kDownwards:
      return 25;
    default:
      return 40;
  }
}

// The cells painted by the first `n` paints.
std::set<Pos> PaintedBefore(const std::vector<Pos>& paints, size_t n) {
  return std::set<Pos>(paints.begin(), paints.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<Pos> PaintsOfStep(const RecordingCanvas& c, size_t step) {
  const size_t from = step == 0 ? 0 : c.holds[step - 1].paints_before;
  const size_t to = c.holds[step].paints_before;
  return std::vector<Pos>(c.paints.begin() + static_cast<std::ptrdiff_t>(from),
                          c.paints.begin() + static_cast<std::ptrdiff_t>(to));
}

bool Contains(const std::vector<Pos>& v, Pos p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

TEST(Wipe, EveryKindCoversTheWholeScreenInItsColourOnBlack) {
  for (WipeKind kind : kWipeEffects) {
    for (bool sound : {true, false}) {
      for (int colour : {0, 9, 14}) {
        SCOPED_TRACE(::testing::Message() << "kind " << ::testing::PrintToString(kind) << " sound "
                                          << sound << " colour " << colour);
        WipeRun run(kind, sound, colour);
        const TextScreen& s = run.rig.con.Screen();
        for (int row = 1; row <= 25; ++row)
          for (int column = 1; column <= 40; ++column)
            ASSERT_EQ(s.At(column, row), (Cell{0xDB, static_cast<uint8_t>(colour)}))
                << column << "," << row;
        // Direct cell writes: the cursor and the current colours stay.
        EXPECT_EQ(s.CursorColumn(), 1);
        EXPECT_EQ(s.CursorRow(), 1);
        EXPECT_EQ(s.Foreground(), 7);
      }
    }
  }
}

TEST(Wipe, PausesAndTonesOfEachKind) {
  for (WipeKind kind : kWipeEffects) {
    for (bool sound : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << "kind " << ::testing::PrintToString(kind) << " sound " << sound);
      WipeRun run(kind, sound);
      const auto& holds = run.canvas->holds;
      ASSERT_EQ(static_cast<int>(holds.size()), HoldCount(kind));

      std::vector<SpeakerEvent> expected_events;
      int total = 0;
      for (size_t i = 0; i < holds.size(); ++i) {
        const HoldRecord& h = holds[i];
        const int k = static_cast<int>(i) + 1;  // step counter of kinds 2 to 5
        total += h.duration;
        EXPECT_EQ(h.end - h.start, h.duration) << "hold " << i;
        switch (kind) {
          case WipeKind::kFromCentre: {
            const int k1 = 20 - 2 * static_cast<int>(i);
            EXPECT_EQ(h.duration, 2 * k1);
            if (sound) {
              EXPECT_EQ(h.frequency, 3000 / k1);
            }
            break;
          }
          case WipeKind::kAcross:
          case WipeKind::kDownwards:
            EXPECT_GE(h.duration, 10);
            EXPECT_LE(h.duration, 39);
            if (sound) {
              EXPECT_GE(h.frequency, 500);
            }
            if (sound) {
              EXPECT_LE(h.frequency, 519);
            }
            break;
          case WipeKind::kToSeams:
            EXPECT_EQ(h.duration, 10);
            if (sound) {
              EXPECT_GE(h.frequency, 10000 / k);
            }
            if (sound) {
              EXPECT_LE(h.frequency, 10000 / k + 9);
            }
            break;
          case WipeKind::kInBlinds:
            EXPECT_GE(h.duration, 3);
            EXPECT_LE(h.duration, 12);
            if (sound) {
              EXPECT_GE(h.frequency, 12000);
            }
            if (sound) {
              EXPECT_LE(h.frequency, 12009);
            }
            break;
          case WipeKind::kRandom:
            ADD_FAILURE() << "not one of the five";
            break;
        }
        if (sound) {
          expected_events.push_back({h.start, 0});
          expected_events.push_back({h.start, h.frequency});
          expected_events.push_back({h.end, 0});
        }
      }
      if (kind == WipeKind::kFromCentre) {
        EXPECT_EQ(total, 220);
      }
      // The holds are the whole time the wipe takes, and each tone lasts its pause.
      EXPECT_EQ(run.rig.backend.Now(), total);
      EXPECT_EQ(run.rig.backend.SpeakerEvents(), expected_events);
    }
  }
}

TEST(Wipe, RandomPausesAndTonesSpreadOverTheirRanges) {
  // Across a few wipes every duration of 10..39 ms and every tone of
  // 500..519 Hz turns up: the draws are not stuck at one end.
  std::set<int> durations, frequencies;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    ScreenRig rig(seed);
    RecordingCanvas c(rig, 9, true);
    RunWipeAcross(c);
    for (const HoldRecord& h : c.holds) {
      durations.insert(h.duration);
      frequencies.insert(h.frequency);
    }
  }
  EXPECT_EQ(durations.size(), 30u);
  EXPECT_EQ(frequencies.size(), 20u);
}

TEST(Wipe, WithoutSoundTheSameCellsArePaintedInTheSameOrder) {
  for (WipeKind kind : kWipeEffects) {
    SCOPED_TRACE(::testing::Message() << "kind " << ::testing::PrintToString(kind));
    WipeRun loud(kind, true);
    WipeRun quiet(kind, false);
    EXPECT_EQ(loud.canvas->paints, quiet.canvas->paints);
    ASSERT_EQ(loud.canvas->holds.size(), quiet.canvas->holds.size());
    for (size_t i = 0; i < loud.canvas->holds.size(); ++i) {
      EXPECT_EQ(loud.canvas->holds[i].paints_before, quiet.canvas->holds[i].paints_before);
      if (kind == WipeKind::kFromCentre || kind == WipeKind::kToSeams) {
        EXPECT_EQ(loud.canvas->holds[i].duration, quiet.canvas->holds[i].duration);
      }
    }
    EXPECT_TRUE(quiet.rig.backend.SpeakerEvents().empty());
  }
}

TEST(Wipe, WithoutSoundOnlyTheDurationsAreDrawn) {
  // Same seed: the silent wipe's durations are the sound wipe's draws
  // without the frequency in front of each.
  WipeRun quiet(WipeKind::kAcross, false, 9, 11);
  Random r(11);
  for (const HoldRecord& h : quiet.canvas->holds) EXPECT_EQ(h.duration, 10 + r.Below(30));
  WipeRun loud(WipeKind::kAcross, true, 9, 11);
  Random s(11);
  for (const HoldRecord& h : loud.canvas->holds) {
    EXPECT_EQ(h.frequency, 500 + s.Below(20));
    EXPECT_EQ(h.duration, 10 + s.Below(30));
  }
}

// A step held for Console::kLongPause or more is on the screen for its
// whole pause; shorter steps may share a frame with the next (no display
// shows them apart), but the screen is never more than a refresh behind.
TEST(Wipe, EachStepReachesTheScreenBeforeItsPause) {
  for (WipeKind kind : kWipeEffects) {
    SCOPED_TRACE(::testing::Message() << "kind " << ::testing::PrintToString(kind));
    WipeRun run(kind, true);
    const auto& frames = run.rig.backend.Frames();
    const auto& holds = run.canvas->holds;
    size_t long_holds = 0;
    for (size_t i = 0; i < holds.size(); ++i) {
      // The last frame presented when the step's pause began.
      auto shown = std::find_if(frames.rbegin(), frames.rend(),
                                [&](const Frame& f) { return f.at <= holds[i].start; });
      ASSERT_NE(shown, frames.rend()) << "step " << i;
      const std::set<Pos> painted = PaintedBefore(run.canvas->paints, holds[i].paints_before);
      bool current = true;
      for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 40; ++column) {
          const Cell want = painted.count({column, row}) ? Cell{0xDB, 9} : kBefore;
          current = current && shown->screen.At(column, row) == want;
        }
      if (holds[i].duration >= Console::kLongPause) {
        ++long_holds;
        EXPECT_EQ(shown->at, holds[i].start) << "step " << i;
        EXPECT_TRUE(current) << "step " << i << " is not on the screen during its pause";
      } else if (!current) {
        EXPECT_LT(holds[i].start - shown->at, Console::kRefreshInterval) << "step " << i;
      }
    }
    EXPECT_GT(long_holds, 0u);
  }
}

TEST(WipeFromCentre, OrderOfPaintingAndPauses) {
  WipeRun run(WipeKind::kFromCentre, true);
  const auto& p = run.canvas->paints;
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p[0], Pos(40, 10));
  EXPECT_EQ(p[1], Pos(40, 16));
  EXPECT_EQ(p[p.size() - 2], Pos(1, 1));
  EXPECT_EQ(p[p.size() - 1], Pos(40, 1));

  // First step: rows 10 and 16 from the right, then columns 20 and 21 from
  // the bottom up, before any other column pair.
  const std::vector<Pos> first = PaintsOfStep(*run.canvas, 0);
  ASSERT_EQ(first.size(), 80u + 50u);
  for (size_t i = 0; i < 80; ++i)
    EXPECT_EQ(first[i], Pos(40 - static_cast<int>(i) / 2, i % 2 == 0 ? 10 : 16));
  for (size_t i = 0; i < 50; ++i)
    EXPECT_EQ(first[80 + i], Pos(i % 2 == 0 ? 20 : 21, 25 - static_cast<int>(i) / 2));

  // No pause after an odd step: k = 19 (columns 19, 22) and k = 18 share one.
  const std::vector<Pos> second = PaintsOfStep(*run.canvas, 1);
  ASSERT_EQ(second.size(), 50u + 80u + 50u);
  EXPECT_EQ(second[0], Pos(19, 25));
  EXPECT_EQ(second[1], Pos(22, 25));
  EXPECT_EQ(second[50], Pos(40, 9));
  EXPECT_EQ(second[51], Pos(40, 17));

  std::vector<int> durations, frequencies;
  for (const HoldRecord& h : run.canvas->holds) {
    durations.push_back(h.duration);
    frequencies.push_back(h.frequency);
  }
  EXPECT_EQ(durations, (std::vector<int>{40, 36, 32, 28, 24, 20, 16, 12, 8, 4}));
  EXPECT_EQ(frequencies, (std::vector<int>{150, 166, 187, 214, 250, 300, 375, 500, 750, 1500}));
  EXPECT_EQ(std::accumulate(durations.begin(), durations.end(), 0), 220);
}

TEST(WipeAcross, OddRowsFromTheLeftEvenRowsFromTheRight) {
  WipeRun run(WipeKind::kAcross, true);
  std::vector<int> row1, row2;
  for (const Pos& p : run.canvas->paints) {
    if (p.second == 1) row1.push_back(p.first);
    if (p.second == 2) row2.push_back(p.first);
  }
  std::vector<int> ascending(40), descending(40);
  std::iota(ascending.begin(), ascending.end(), 1);
  std::iota(descending.rbegin(), descending.rend(), 1);
  EXPECT_EQ(row1, ascending);
  EXPECT_EQ(row2, descending);

  // The frame at the 20th pause shows the state after step 20.
  const TextScreen& after20 = run.rig.backend.Frames()[19].screen;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 40; ++column) {
      const bool left = column <= 20;
      const bool painted = (row % 2 == 1) ? left : !left;
      EXPECT_EQ(after20.At(column, row).ch, painted ? 0xDB : 'x') << column << "," << row;
    }
}

TEST(WipeDown, OddColumnsFromTheTopEvenColumnsFromTheBottom) {
  WipeRun run(WipeKind::kDownwards, false);
  std::vector<int> column1, column2;
  for (const Pos& p : run.canvas->paints) {
    if (p.first == 1) column1.push_back(p.second);
    if (p.first == 2) column2.push_back(p.second);
  }
  std::vector<int> ascending(25), descending(25);
  std::iota(ascending.begin(), ascending.end(), 1);
  std::iota(descending.rbegin(), descending.rend(), 1);
  EXPECT_EQ(column1, ascending);
  EXPECT_EQ(column2, descending);

  const TextScreen& after12 = run.rig.backend.Frames()[11].screen;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 40; ++column) {
      const bool painted = (column % 2 == 1) ? row <= 12 : row >= 14;
      EXPECT_EQ(after12.At(column, row).ch, painted ? 0xDB : 'x') << column << "," << row;
    }
}

TEST(WipeToSeams, RowsCloseTowardTheirSeams) {
  ScreenRig rig(3);
  rig.FillScreen(kBefore.ch, kBefore.attr);
  RecordingCanvas c(rig, 9, true);
  // Seams of rows 1, 2 and 3: 10, 20 and 30; the other rows draw their own.
  c.forced = {0, 10, 20};
  RunWipeToSeams(c);

  EXPECT_EQ(c.randoms_before_first_paint, 25);  // every seam before any paint
  ASSERT_EQ(c.holds.size(), 40u);
  const std::vector<Pos> first = PaintsOfStep(c, 0);
  const std::vector<Pos> second = PaintsOfStep(c, 1);
  const std::vector<Pos> last = PaintsOfStep(c, 39);

  // Seam 10: nothing on the left at the first step (L is 0), column 1 next.
  EXPECT_FALSE(Contains(first, {0, 1}));
  EXPECT_FALSE(Contains(first, {1, 1}));
  EXPECT_TRUE(Contains(first, {40, 1}));
  EXPECT_TRUE(Contains(second, {1, 1}));
  EXPECT_TRUE(Contains(last, {10, 1}));
  EXPECT_TRUE(Contains(last, {11, 1}));
  // Seam 20: columns 1 and 40 first, 20 and 21 last.
  EXPECT_TRUE(Contains(first, {1, 2}));
  EXPECT_TRUE(Contains(first, {40, 2}));
  EXPECT_TRUE(Contains(last, {20, 2}));
  EXPECT_TRUE(Contains(last, {21, 2}));
  // Seam 30, the mirror of 10: R would be 41 at the first step.
  EXPECT_TRUE(Contains(first, {1, 3}));
  EXPECT_FALSE(Contains(first, {40, 3}));
  EXPECT_FALSE(Contains(first, {41, 3}));
  EXPECT_TRUE(Contains(second, {40, 3}));

  // Each row is painted left part first, then right part, rows in order.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], Pos(40, 1));
  EXPECT_EQ(first[1], Pos(1, 2));
  EXPECT_EQ(first[2], Pos(40, 2));
  EXPECT_EQ(first[3], Pos(1, 3));
  for (const Pos& p : c.paints) {
    EXPECT_GE(p.first, 1);
    EXPECT_LE(p.first, 40);
  }
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 40; ++column)
      EXPECT_EQ(rig.con.Screen().At(column, row), (Cell{0xDB, 9}));
}

TEST(WipeInBlinds, OneColumnOfEachBlindPerPass) {
  WipeRun run(WipeKind::kInBlinds, true);
  const TextScreen& after_pass1 = run.canvas->holds[7].screen;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 40; ++column)
      EXPECT_EQ(after_pass1.At(column, row).ch, (column % 5 == 1) ? 0xDB : 'x')
          << column << "," << row;
  // The leftmost blind first, a pause after each column.
  EXPECT_EQ(PaintsOfStep(*run.canvas, 0).front(), Pos(1, 1));
  EXPECT_EQ(PaintsOfStep(*run.canvas, 0).back(), Pos(1, 25));
  EXPECT_EQ(PaintsOfStep(*run.canvas, 1).front(), Pos(6, 1));
  EXPECT_EQ(PaintsOfStep(*run.canvas, 8).front(), Pos(2, 1));
  EXPECT_EQ(PaintsOfStep(*run.canvas, 39).front(), Pos(40, 1));
}

// What a wipe on a fresh console leaves behind, for comparing two runs.
struct Outcome {
  std::vector<std::pair<Millis, std::string>> frames;
  std::vector<SpeakerEvent> speaker;
  bool operator==(const Outcome&) const = default;
};

Outcome OutcomeOf(const ScreenRig& rig) {
  Outcome o;
  for (const Frame& f : rig.backend.Frames()) {
    std::string cells;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 40; ++column) {
        cells.push_back(static_cast<char>(f.screen.At(column, row).ch));
        cells.push_back(static_cast<char>(f.screen.At(column, row).attr));
      }
    o.frames.emplace_back(f.at, cells);
  }
  o.speaker = rig.backend.SpeakerEvents();
  return o;
}

TEST(Wipe, RandomKindChoosesByTheRandomSource) {
  std::set<WipeKind> seen;
  for (uint64_t seed = 1; seed <= 40 && seen.size() < 5; ++seed) {
    const WipeKind expected = kWipeEffects[static_cast<size_t>(Random(seed).Below(5))];
    seen.insert(expected);
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << " kind " << ::testing::PrintToString(expected));

    ScreenRig chosen(seed);
    Wipe(chosen.con, kFill, 12, WipeKind::kRandom, true);

    ScreenRig named(seed);
    named.con.RandomBelow(5);  // the draw the dispatcher makes
    Wipe(named.con, kFill, 12, expected, true);

    ASSERT_FALSE(named.backend.Frames().empty());
    EXPECT_EQ(OutcomeOf(chosen), OutcomeOf(named));
  }
  EXPECT_EQ(seen.size(), 5u);
}

// A caller that draws the effect itself (help shows it going and coming)
// gets the one kRandom would have drawn.
TEST(Wipe, RandomWipeKindDrawsAsTheDispatcherDoes) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    ScreenRig drawn(seed), dispatched(seed);
    const WipeKind kind = RandomWipeKind(drawn.con);
    Wipe(drawn.con, kFill, 12, kind, true);
    Wipe(dispatched.con, kFill, 12, WipeKind::kRandom, true);
    EXPECT_EQ(kind, kWipeEffects[static_cast<size_t>(Random(seed).Below(5))]) << seed;
    EXPECT_EQ(OutcomeOf(drawn), OutcomeOf(dispatched)) << seed;
  }
}

TEST(Wipe, EffectsRunByNameMatchTheDispatcher) {
  using Effect = void (*)(Console&, std::string_view, int, bool);
  const Effect effects[] = {WipeFromCentre, WipeAcross, WipeDown, WipeToSeams, WipeInBlinds};
  for (size_t i = 0; i < kWipeEffects.size(); ++i) {
    const WipeKind kind = kWipeEffects[i];
    SCOPED_TRACE(::testing::Message() << "kind " << ::testing::PrintToString(kind));
    ScreenRig by_name(5), by_kind(5);
    effects[i](by_name.con, kFill, 3, true);
    Wipe(by_kind.con, kFill, 3, kind, true);
    EXPECT_EQ(OutcomeOf(by_name), OutcomeOf(by_kind));
  }
}

TEST(Wipe, KindOutsideTheRangeDoesNothing) {
  for (int16_t value : {int16_t{6}, int16_t{-1}, int16_t{7}, int16_t{255}, int16_t{-32768}}) {
    const auto kind = static_cast<WipeKind>(value);
    SCOPED_TRACE(::testing::Message() << "kind " << ::testing::PrintToString(kind));
    ScreenRig rig(9);
    rig.FillScreen(kBefore.ch, kBefore.attr);
    const uint64_t version = rig.con.Screen().Version();
    Wipe(rig.con, kFill, 9, kind, true);
    EXPECT_EQ(rig.con.Screen().Version(), version);
    EXPECT_EQ(rig.con.Screen().At(20, 12), kBefore);
    EXPECT_TRUE(rig.backend.SpeakerEvents().empty());
    EXPECT_EQ(rig.backend.Now(), 0);
    // No random number was used up.
    EXPECT_EQ(rig.con.RandomBelow(1000), Random(9).Below(1000));
  }
}

TEST(Wipe, LongerFillTextRunsOnIntoTheFollowingCells) {
  // Each paint writes the whole text, the second character in the next cell
  // (column 1 of the next row after column 40). Kind 5 paints the first
  // column of each blind in the first pass and its left neighbour in the
  // last, so there the neighbour's 'B' wins; elsewhere the cell's own 'A'.
  ScreenRig rig(2);
  Wipe(rig.con, "AB", 4, WipeKind::kInBlinds, false);
  const TextScreen& s = rig.con.Screen();
  EXPECT_EQ(s.At(1, 1), (Cell{'A', 4}));
  EXPECT_EQ(s.At(5, 1), (Cell{'A', 4}));
  EXPECT_EQ(s.At(6, 1), (Cell{'B', 4}));
  EXPECT_EQ(s.At(1, 2), (Cell{'B', 4}));    // run on from (40, 1)
  EXPECT_EQ(s.At(40, 25), (Cell{'A', 4}));  // its 'B' falls off the screen
}

}  // namespace
}  // namespace zq
