// The console's keyboard, clock, speaker, random source, command line,
// Ctrl-Break handling and display test, on the scripted back end.
#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "console/keys.h"
#include "console/screen_services.h"

namespace zq {
namespace {

using Events = std::vector<SpeakerEvent>;

class ConsoleTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  Console con{backend, ConsoleOptions{{}, 7}};
};

// --- keys ---

TEST_F(ConsoleTest, ExtendedKeyComesAsZeroThenItsScanCode) {
  backend.Extended(kScanUp).Key('a').Extended(kScanF1);
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 0);
  EXPECT_TRUE(con.KeyWaiting());  // the pending scan code
  EXPECT_TRUE(con.KeyWaiting());  // asking again does not consume it
  EXPECT_EQ(con.GetKey(), 72);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(con.GetKey(), 0);
  // Only the pending half is left: the script itself is used up.
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 59);
  EXPECT_FALSE(con.KeyWaiting());
}

TEST_F(ConsoleTest, KeyWaitingDoesNotConsumeAPlainKey) {
  backend.Key('q');
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 'q');
  EXPECT_FALSE(con.KeyWaiting());
}

TEST_F(ConsoleTest, GetKeyBlocksUntilTheScriptedKeyAndAdvancesTheClockToIt) {
  backend.Key('x', 1500).Extended(80, 250);
  EXPECT_FALSE(con.KeyWaiting());
  con.Pause(1499);
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_EQ(backend.Now(), 1499);
  con.Pause(1);
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 'x');
  EXPECT_EQ(backend.Now(), 1500);

  EXPECT_EQ(con.GetKey(), 0);  // waits for the Down arrow at 1750
  EXPECT_EQ(backend.Now(), 1750);
  EXPECT_EQ(con.GetKey(), 80);
  EXPECT_EQ(backend.Now(), 1750);
}

TEST_F(ConsoleTest, GetKeyPresentsTheScreenBeforeWaiting) {
  backend.RecordFrames(true);
  backend.Key('k', 300);
  con.WriteText("ready");
  con.GetKey();
  const TextScreen* shown = backend.ScreenAt(0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->RowText(1).substr(0, 5), "ready");
}

TEST_F(ConsoleTest, ScriptEndsOnceUsedUpAndTheLingerHasPassed) {
  backend.SetLinger(800);
  backend.Key('a', 100);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_THROW(con.GetKey(), ScriptEnded);
  EXPECT_EQ(backend.Now(), 900);
}

// --- clicks ---

TEST_F(ConsoleTest, ClicksAreTakenInOrderOnlyOnceTheirTimeHasComeAndOnlyWhileAccepted) {
  backend.SetLinger(10'000);
  con.AcceptClicks(true);
  backend.Click(20, 12, 100).Click(3, 4, 50);
  EXPECT_EQ(con.TakeClick(), std::nullopt);  // not pressed yet
  con.Pause(100);
  EXPECT_EQ(con.TakeClick(), (Click{20, 12}));
  EXPECT_EQ(con.TakeClick(), std::nullopt);
  con.Pause(50);
  EXPECT_EQ(con.TakeClick(), (Click{3, 4}));
  EXPECT_EQ(backend.ClicksLeft(), 0u);
}

TEST_F(ConsoleTest, ClicksMadeWhileNotAcceptingAreThrownAwayAndNeverKeys) {
  backend.SetLinger(10'000);
  backend.Click(1, 1, 10).Key('k', 10).Click(2, 2, 10).Click(5, 5, 10);
  con.Pause(10);
  // Nothing accepts clicks yet: a key poll throws the first away, and a
  // click is not a key.
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_EQ(backend.ClicksLeft(), 3u - 1u);
  con.Pause(10);
  EXPECT_EQ(con.GetKey(), 'k');
  con.Pause(10);
  EXPECT_EQ(con.TakeClick(), std::nullopt);  // (2, 2) asked for and thrown away
  EXPECT_EQ(backend.ClicksLeft(), 1u);
  con.Pause(10);
  // (5, 5) came before accepting started: it is not taken either.
  con.AcceptClicks(true);
  EXPECT_EQ(con.TakeClick(), std::nullopt);
  EXPECT_EQ(backend.ClicksLeft(), 0u);
  // While accepted, key polls leave clicks alone, and they still are not keys.
  backend.Click(7, 7, 10);
  con.Pause(10);
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_EQ(con.TakeClick(), (Click{7, 7}));
  // Accepting again when already accepting keeps what waits.
  backend.Click(8, 8, 10);
  con.Pause(10);
  con.AcceptClicks(true);
  EXPECT_EQ(con.TakeClick(), (Click{8, 8}));
  // Stopping: the next poll throws waiting clicks away.
  backend.Click(9, 9, 10);
  con.Pause(10);
  con.AcceptClicks(false);
  EXPECT_FALSE(con.KeyWaiting());
  con.AcceptClicks(true);
  EXPECT_EQ(backend.ClicksLeft(), 0u);
  EXPECT_EQ(con.TakeClick(), std::nullopt);
}

TEST_F(ConsoleTest, AScriptEndsOnlyAfterItsLastClick) {
  backend.SetLinger(500);
  backend.Key('a', 100).Click(1, 1, 1000);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_THROW(con.GetKey(), ScriptEnded);
  EXPECT_EQ(backend.Now(), 1600);
}

TEST(ConsoleToUpper, OnlyLowerCaseAsciiLettersChange) {
  const struct {
    uint8_t in, out;
  } cases[] = {{'a', 'A'},   {'m', 'M'},  {'z', 'Z'}, {'A', 'A'},   {'Z', 'Z'},
               {'`', '`'},   {'{', '{'},  {'@', '@'}, {'[', '['},   {'5', '5'},
               {' ', ' '},   {0, 0},      {27, 27},   {0x81, 0x81},  // u-umlaut stays
               {0xA4, 0xA4},                                         // n-tilde stays
               {0xE1, 0xE1}, {0xFF, 0xFF}};
  for (const auto& c : cases) EXPECT_EQ(Console::ToUpper(c.in), c.out) << int{c.in};
}

// --- clock and speaker ---

struct PauseCase {
  const char* name;
  std::vector<int> pauses;
  Millis end;
};

class PauseTest : public ConsoleTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, APauseLastsItsTimeAndAChainLastsTheSum) {
  backend.SetLinger(100'000);  // the longest pause must not end the run
  for (int ms : GetParam().pauses) con.Pause(ms);
  EXPECT_EQ(backend.Now(), GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseTest,
                         ::testing::Values(PauseCase{"One", {100}, 100}, PauseCase{"Zero", {0}, 0},
                                           PauseCase{"Zeros", {0, 0, 0}, 0},
                                           PauseCase{"Chain", {10, 20, 30}, 60},
                                           PauseCase{"ZeroInChain", {250, 0, 250}, 500},
                                           PauseCase{"Longest", {65535}, 65535},
                                           PauseCase{"NegativeIsAWord", {-25536}, 40000},
                                           PauseCase{"ManyShort", std::vector<int>(200, 5), 1000}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConsoleTest, PausesAfterAKeyStartFromTheKeyNotFromTheLastPause) {
  backend.Key('a', 120);  // soon after the pause: close enough to chain to it
  con.Pause(100);
  con.GetKey();
  con.Pause(50);
  con.Pause(50);
  EXPECT_EQ(backend.Now(), 220);
}

TEST_F(ConsoleTest, PausePresentsTheLatestScreen) {
  backend.RecordFrames(true);
  con.WriteText("one");
  con.Pause(10);
  con.WriteText("two");
  con.Pause(Console::kLongPause);
  ASSERT_EQ(backend.Frames().size(), 2u);
  EXPECT_EQ(backend.Frames()[0].at, 0);
  EXPECT_EQ(backend.Frames()[0].screen.RowText(1).substr(0, 6), "one   ");
  EXPECT_EQ(backend.Frames()[1].at, 10);
  EXPECT_EQ(backend.Frames()[1].screen.RowText(1).substr(0, 6), "onetwo");
}

// Frames no one could see are not sent; the frame before every pause a
// player sees, and before every wait for a key, is.
TEST_F(ConsoleTest, PollsAndShortPausesPresentAtMostOncePerRefresh) {
  backend.RecordFrames(true);
  // Each change followed by a look at the keyboard, as a search does: 16
  // polls take a virtual millisecond.
  for (int i = 0; i < 16 * 100; ++i) {
    con.Screen().PutCell(i % 80, Cell{static_cast<uint8_t>('a' + i % 26), 7});
    con.KeyWaiting();
  }
  EXPECT_EQ(backend.Now(), 100);
  EXPECT_LE(backend.Frames().size(), 100u / Console::kRefreshInterval + 1);
  for (size_t i = 1; i < backend.Frames().size(); ++i)
    EXPECT_GE(backend.Frames()[i].at - backend.Frames()[i - 1].at, Console::kRefreshInterval);
  // A short pause is a poll too; a long one shows what is there.
  con.WriteText("short");
  con.Pause(Console::kLongPause - 1);
  EXPECT_NE(backend.Frames().back().screen.RowText(1).substr(0, 5), "short");
  con.Pause(Console::kLongPause);
  EXPECT_EQ(backend.Frames().back().screen.RowText(1).substr(0, 5), "short");
  EXPECT_EQ(backend.Frames().back().at, backend.Now() - Console::kLongPause);
}

TEST_F(ConsoleTest, TheScreenIsShownBeforeAWaitForAKey) {
  backend.WatchScreen(&con.Screen());
  backend.Key('k', 5);
  con.Pause(Console::kLongPause);  // presented, and the clock moves on
  con.WriteText("Quit ?");
  con.KeyWaiting();  // too soon after the last frame to present
  EXPECT_EQ(con.GetKey(), 'k');
  EXPECT_TRUE(backend.StaleWaits().empty());
  con.WriteText(" no");
  backend.Key('j', 100);
  EXPECT_EQ(con.GetKey(), 'j');  // waits for the key: " no" shown first
  EXPECT_TRUE(backend.StaleWaits().empty());
}

// --- mouse ---

TEST_F(ConsoleTest, ClicksReachTheGameOnlyWhileItTakesThem) {
  backend.ClickAt(0, Click{5, 6}).ClickAt(10, Click{7, 8}).ClickAt(30, Click{9, 10});
  backend.ClickAt(50, Click{11, 12}).ClickAt(70, Click{13, 14});
  // Not taken yet: dropped, and never a key.
  EXPECT_FALSE(con.TakeClick());
  EXPECT_FALSE(con.KeyWaiting());
  con.Pause(20);
  con.AcceptClicks(true);  // the click at 10 was made before: dropped too
  EXPECT_FALSE(con.TakeClick());
  con.Pause(20);
  EXPECT_EQ(con.TakeClick(), (Click{9, 10}));
  EXPECT_FALSE(con.TakeClick());
  con.Pause(20);
  con.AcceptClicks(false);
  con.Pause(20);
  con.AcceptClicks(true);
  EXPECT_FALSE(con.TakeClick());  // both made while they were not taken
  EXPECT_FALSE(con.KeyWaiting());
}

TEST_F(ConsoleTest, ClicksWhileNotTakenAreDroppedAtEveryKeyRead) {
  backend.ClickAt(5, Click{1, 1}).Key('a', 10).ClickAt(20, Click{2, 2}).Key('b', 30);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(backend.ClicksLeft(), 1u);  // the one at 5 went with the key read
  EXPECT_EQ(con.GetKey(), 'b');
  EXPECT_EQ(backend.ClicksLeft(), 0u);  // nothing piles up for later
  con.AcceptClicks(true);
  EXPECT_FALSE(con.TakeClick());
}

TEST_F(ConsoleTest, ToneIsOffOnThenOffAfterItsDuration) {
  con.Pause(250);
  Tone(con, 440, 100);
  Tone(con, 1000, 0);
  Tone(con, 125, 5);
  EXPECT_EQ(backend.SpeakerEvents(), (Events{{250, 0},
                                             {250, 440},
                                             {350, 0},
                                             {350, 0},
                                             {350, 1000},
                                             {350, 0},
                                             {350, 0},
                                             {350, 125},
                                             {355, 0}}));
  EXPECT_EQ(backend.Now(), 355);
}

TEST_F(ConsoleTest, SpeakerOnBelowNineteenHertzLeavesTheSpeakerAlone) {
  const struct {
    int frequency;
    bool sounds;
  } cases[] = {{0, false}, {1, false}, {18, false},  {-440, false},
               {19, true}, {20, true}, {1000, true}, {32767, true}};
  for (const auto& c : cases) {
    const size_t before = backend.SpeakerEvents().size();
    con.SpeakerOn(c.frequency);
    ASSERT_EQ(backend.SpeakerEvents().size(), before + (c.sounds ? 1 : 0)) << c.frequency;
    if (c.sounds) {
      EXPECT_EQ(backend.SpeakerEvents().back().frequency, c.frequency);
    }
  }
}

TEST_F(ConsoleTest, ToneBelowNineteenHertzIsSilentForItsDuration) {
  con.SpeakerOn(440);
  Tone(con, 18, 200);
  EXPECT_EQ(backend.SpeakerEvents(), (Events{{0, 440}, {0, 0}, {200, 0}}));
  EXPECT_EQ(backend.Now(), 200);
}

// --- random source ---

std::vector<int> Draws(uint64_t seed, int n, int count) {
  ScriptedBackend backend;
  Console con(backend, ConsoleOptions{{}, seed});
  con.SeedRandom();
  std::vector<int> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(con.RandomBelow(n));
  return out;
}

TEST(ConsoleRandom, SameSeedSameSequenceOtherSeedOtherSequence) {
  EXPECT_EQ(Draws(12345, 1000, 500), Draws(12345, 1000, 500));
  EXPECT_NE(Draws(12345, 1000, 500), Draws(12346, 1000, 500));
  EXPECT_NE(Draws(0, 1000, 500), Draws(1, 1000, 500));

  // Seeding again starts the sequence again.
  ScriptedBackend backend;
  Console con(backend, ConsoleOptions{{}, 99});
  con.SeedRandom();
  std::vector<int> first, second;
  for (int i = 0; i < 20; ++i) first.push_back(con.RandomBelow(50));
  con.SeedRandom();
  for (int i = 0; i < 20; ++i) second.push_back(con.RandomBelow(50));
  EXPECT_EQ(first, second);
}

// A seed must give the same game with every compiler and library: the values
// below come from an independent model of splitmix64 seeding (whose first
// output from 0 is the published 0xE220A8397B1DCDAF), xoshiro128** and
// Lemire's multiply-high reduction.
TEST(ConsoleRandom, SequencesAreThoseOfTheDocumentedAlgorithm) {
  EXPECT_EQ(Draws(12345, 100, 12),
            (std::vector<int>{53, 58, 47, 94, 29, 11, 33, 80, 66, 56, 65, 34}));
  EXPECT_EQ(Draws(0, 16, 12), (std::vector<int>{13, 9, 10, 12, 5, 6, 12, 10, 9, 9, 12, 3}));
  EXPECT_EQ(Draws(20261218, 1000, 12),
            (std::vector<int>{290, 370, 807, 497, 90, 263, 959, 158, 960, 362, 907, 658}));
  Random r(1);
  EXPECT_EQ(r.Next(), 0x650941BAu);
  EXPECT_EQ(r.Next(), 0x54D30301u);
  EXPECT_EQ(r.Next(), 0x25D2F321u);
  EXPECT_EQ(r.Next(), 0x3FABDCA9u);
}

TEST(ConsoleRandom, AlwaysInRangeAndOneGivesZero) {
  for (int n : {1, 2, 3, 4, 7, 10, 16, 81, 100, 1000, 32767, 65535, 2147483647}) {
    const std::vector<int> d = Draws(static_cast<uint64_t>(n) * 31, n, 5000);
    for (int v : d) {
      ASSERT_TRUE(v >= 0 && v < n) << v << " for n=" << n;
    }
    if (n == 1) {
      EXPECT_EQ(d, std::vector<int>(5000, 0));
    }
    if (n >= 2 && n <= 100) {
      // Every value turns up: no value of a small range is unreachable.
      std::vector<bool> seen(static_cast<size_t>(n));
      for (int v : d) seen[static_cast<size_t>(v)] = true;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n) << n;
    }
  }
}

TEST(ConsoleRandom, RoughlyUniform) {
  // Chi-square over n buckets; the bound lies far beyond the 99.99th
  // percentile for these degrees of freedom, and the seeds are fixed.
  const struct {
    int n;
    double bound;
  } cases[] = {{2, 25.0}, {7, 40.0}, {10, 45.0}, {64, 140.0}, {100, 190.0}};
  for (const auto& c : cases) {
    for (uint64_t seed : {1u, 2u, 20261218u}) {
      const int per_bucket = 2000;
      const std::vector<int> d = Draws(seed, c.n, c.n * per_bucket);
      std::vector<int> count(static_cast<size_t>(c.n));
      for (int v : d) ++count[static_cast<size_t>(v)];
      double chi2 = 0;
      for (int k : count) chi2 += double(k - per_bucket) * (k - per_bucket) / per_bucket;
      EXPECT_LT(chi2, c.bound) << "n=" << c.n << " seed=" << seed;
    }
  }
}

// --- command line ---

struct ArgCase {
  const char* name;
  std::vector<std::string> argv;
  std::vector<std::string> words;
};

class ArgumentsTest : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentsTest, WordsSplitAtSpacesAndControlCharacters) {
  ScriptedBackend backend;
  const Console con(backend, ConsoleOptions{GetParam().argv, 1});
  const std::vector<std::string>& words = GetParam().words;
  ASSERT_EQ(con.ArgumentCount(), static_cast<int>(words.size()));
  for (size_t i = 0; i < words.size(); ++i)
    EXPECT_EQ(con.Argument(static_cast<int>(i) + 1), words[i]) << i + 1;
  for (int outside : {0, -1, con.ArgumentCount() + 1, con.ArgumentCount() + 100})
    EXPECT_EQ(con.Argument(outside), "") << outside;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsTest,
    ::testing::Values(
        ArgCase{"None", {}, {}}, ArgCase{"Two", {"NoSound", "Practice"}, {"NoSound", "Practice"}},
        ArgCase{"OneElementTwoWords", {"nosound practice"}, {"nosound", "practice"}},
        ArgCase{"BlankElements", {"", "   ", "\t"}, {}},
        ArgCase{"ControlCharacters",
                {"\ta\nb\x01"
                 "c\x1F",
                 "d"},
                {"a", "b", "c", "d"}},
        ArgCase{"RepeatedSpaces", {"  x   y  "}, {"x", "y"}},
        ArgCase{"BytesAboveAsciiStayInTheWord", {"caf\xC3\xA9 \xFF"}, {"caf\xC3\xA9", "\xFF"}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Ctrl-Break ---

struct BreakCase {
  const char* name;
  std::function<void(Console&)> action;
};

class BreakTest : public ConsoleTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTest, TheNextKeyReadOrTextWriteEndsTheProgramWith255) {
  backend.Key('a', 1000);
  backend.BreakAt(200);
  GetParam().action(con);  // before the break: no effect
  con.Pause(300);
  con.Pause(0);  // pauses do not end the program
  const std::vector<std::string> before{con.Screen().RowText(1), con.Screen().RowText(2)};
  try {
    GetParam().action(con);
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  // Nothing was written by the write that ended the program.
  EXPECT_EQ(con.Screen().RowText(1), before[0]);
  EXPECT_EQ(con.Screen().RowText(2), before[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakTest,
    ::testing::Values(BreakCase{"WriteText", [](Console& c) { c.WriteText("t"); }},
                      BreakCase{"WriteChar", [](Console& c) { c.WriteChar('c'); }},
                      BreakCase{"NewLine", [](Console& c) { c.NewLine(); }},
                      BreakCase{"WriteNumber", [](Console& c) { c.WriteNumber(5, 3); }},
                      BreakCase{"WriteAt", [](Console& c) { WriteAt(c, 1, 2, "w"); }},
                      BreakCase{"KeyWaiting", [](Console& c) { c.KeyWaiting(); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConsoleTest, BreakWhileGetKeyWaitsEndsTheProgram) {
  backend.Key('a', 1000).Key('b', 1000);
  backend.BreakAt(1500);
  EXPECT_EQ(con.GetKey(), 'a');
  try {
    con.GetKey();
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  // The program ends when Ctrl-C is pressed, not at the next key.
  EXPECT_EQ(backend.Now(), 1500);
  EXPECT_EQ(backend.KeysLeft(), 1u);
}

TEST_F(ConsoleTest, BreakAfterTheScriptEndsBeforeTheLingerIsABreak) {
  backend.SetLinger(1000);
  backend.Key('a', 100);
  backend.BreakAt(600);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_THROW(con.GetKey(), ProgramExit);
  EXPECT_EQ(backend.Now(), 600);
}

TEST_F(ConsoleTest, BreakBeforeAPendingScanCodeEndsTheProgram) {
  backend.Extended(kScanUp);
  EXPECT_EQ(con.GetKey(), 0);
  backend.BreakAt(0);
  EXPECT_THROW(con.GetKey(), ProgramExit);
}

// --- display test ---

TEST(ConsoleDisplayMode, SevenOnAMonochromeDisplayElseTheCurrentMode) {
  const struct {
    bool colour;
    TextMode mode;
    TextMode expected;
  } cases[] = {{false, TextMode::k40Columns, TextMode::kMonochrome},
               {false, TextMode::k80Columns, TextMode::kMonochrome},
               {true, TextMode::k40Columns, TextMode::k40Columns},
               {true, TextMode::k80Columns, TextMode::k80Columns}};
  for (const auto& c : cases) {
    ScriptedBackend backend;
    backend.SetColour(c.colour);
    Console con(backend, ConsoleOptions{});
    con.SetTextMode(c.mode);
    EXPECT_EQ(con.DisplayMode(), c.expected) << c.colour << " " << ::testing::PrintToString(c.mode);
  }
  ScriptedBackend backend;
  Console con(backend, ConsoleOptions{});
  EXPECT_EQ(con.DisplayMode(), TextMode::k80Columns);  // the mode found at start
}

}  // namespace
}  // namespace zq
