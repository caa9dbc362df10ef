#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "display/playfield.h"
#include "game/computer_play.h"
#include "solver/complete_planner.h"
#include "solver/pattern_database.h"
#include "solver/two_branch_search.h"
#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

// Level 1 on the game's own scrambled board (this seed gives one the search
// solves), F6, and nothing else: the computer's replay solves the board, the
// round is celebrated as solved, and the next start screen offers the levels
// above it.
TEST(ComputerPlayScenario, FSixSolvesTheFirstLevelAndTheNextQuestionStartsAtTwo) {
  Harness h({"nosound"}, 2);
  AnswerFirstStart(h.backend, '1');
  h.backend.Extended(kScanF6, 4000);
  // No more keys: the replay and the celebration run on their own, and the
  // script ends at the next level question.
  h.backend.SetLinger(600'000);
  h.backend.RecordFrames(true);

  bool solved_by_computer = false;
  int16_t size_when_played = 0;
  bool practice_during_play = false;
  h.g.after_command = [&](const GameState& gs) {
    if (!gs.round.computer_played) return;
    size_when_played = gs.round.size;
    solved_by_computer = BoardsEqual(gs.round.play, gs.round.goal);
    practice_during_play = gs.settings.practice_mode;
  };

  const std::optional<int> code = h.Run();
  EXPECT_FALSE(code.has_value()) << "the game ended instead of asking for the next level";
  ASSERT_EQ(size_when_played, 3);
  EXPECT_TRUE(solved_by_computer);
  EXPECT_FALSE(practice_during_play);  // given back when play ended
  EXPECT_TRUE(h.g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(h.g.computer.queue_2.IsEmpty());
  EXPECT_EQ(h.g.progress.last_solved_level, 1);
  int praised = 0;
  for (bool used : h.g.progress.praise_used) praised += used ? 1 : 0;
  EXPECT_EQ(praised, 1);  // celebrated once

  // While the computer played, the title bar said so.
  bool practice_title_seen = false;
  bool next_question_seen = false;
  for (const Frame& f : h.backend.Frames()) {
    if (f.screen.Width() == 40 && f.screen.RowText(1).find("Practice Mode") != std::string::npos)
      practice_title_seen = true;
    if (f.screen.Width() == 80 && f.at > 4000 && Slice(f.screen, 7, 32, 44) == "Level (2-8) ?")
      next_question_seen = true;
  }
  EXPECT_TRUE(practice_title_seen);
  EXPECT_TRUE(next_question_seen);
  EXPECT_EQ(Slice(h.Screen(), 7, 32, 44), "Level (2-8) ?");
}

// The round a seed and a level give, as the game sets it up: read at the
// first command, a declined give-up that changes nothing.
struct Round {
  BoardState play, goal;
  Direction last_direction = kNoDirection;
};
Round RoundOf(uint64_t seed, char level) {
  Harness h({"nosound"}, seed);
  AnswerFirstStart(h.backend, level);
  h.backend.Extended(kScanF9, 4000).Key('n', 300);
  std::optional<Round> round;
  h.g.after_command = [&](const GameState& gs) {
    if (!round) round = Round{gs.round.play, gs.round.goal, gs.round.last_direction};
  };
  h.Run();
  EXPECT_TRUE(round.has_value());
  return round.value_or(Round{});
}

// The two-branch search alone on a round, at the game's pace: whether it is
// caught in a cycle, and the real board then.
struct SearchAlone {
  bool cycle = false;
  BoardState board;
  int64_t replayed = 0;
};
// A game on a console of its own, on the round's boards, its playfield
// screen set.
struct RoundGame {
  explicit RoundGame(const Round& round) : g(rig.con) {
    rig.Endless();
    rig.con.SetTextMode(TextMode::k40Columns);
    g.round.size = round.play.size;
    g.round.layout = ComputeBoardOrigin(g.round.size);
    g.round.play = round.play;
    g.round.goal = round.goal;
    g.round.last_direction = round.last_direction;
  }
  ScriptedConsole rig;
  GameState g;
};

SearchAlone SearchOnly(const Round& round) {
  RoundGame game(round);
  GameState& g = game.g;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  RunComputerSearch(g, search);
  EndSearch(search);
  return {search.cycle_found, g.round.play, search.replayed_moves};
}

// The complete method's plan from a board to a goal.
std::vector<int16_t> PlanOn(const std::shared_ptr<PatternCache>& tables, const BoardState& board,
                            const BoardState& goal) {
  const auto cells = static_cast<size_t>(board.Area());
  CompletePlanner planner(board.size, std::span<const int16_t>(&board.cells[1], cells),
                          std::span<const int16_t>(&goal.cells[1], cells), *tables);
  while (planner.Step(std::chrono::seconds(1)) == PlanStatus::kPlanning) {
  }
  EXPECT_EQ(planner.status(), PlanStatus::kDone);
  return {planner.moves().begin(), planner.moves().end()};
}

// Level 3 on the game's own board for this seed: the search commits for a
// while and then goes round a cycle with no commit. From there the computer
// finishes the board itself, the numbers moving at the pace of computer play
// all along; the round is celebrated as solved, and the next start screen
// offers the levels above it.
TEST(ComputerPlayScenario, FSixFinishesABoardItsSearchCannotSolveAndTheNextLevelIsAsked) {
  const Round round = RoundOf(409, '3');
  const SearchAlone alone = SearchOnly(round);
  ASSERT_TRUE(alone.cycle) << "the search solves this round";
  // The finish's tables as an earlier round of the run left them: building
  // them takes seconds of real time (much more with the sanitizers), which
  // the scripted clock sees only as key polls, and this scenario is about
  // what the player sees once they are there.
  const auto tables = std::make_shared<PatternCache>();
  const std::vector<int16_t> plan = PlanOn(tables, alone.board, round.goal);

  Harness h({"nosound"}, 409);
  h.g.computer.pattern_cache = tables;
  AnswerFirstStart(h.backend, '3');
  h.backend.Extended(kScanF6, 4000);
  const Millis f6_at = h.backend.Now() + 3600 + 300 + 4000;
  h.backend.SetLinger(600'000);
  h.backend.RecordFrames(true);

  bool solved_by_computer = false;
  int16_t size_when_played = 0;
  bool practice_after_play = true;
  Millis returned_at = 0;
  h.g.after_command = [&](const GameState& gs) {
    if (!gs.round.computer_played) return;
    size_when_played = gs.round.size;
    solved_by_computer = BoardsEqual(gs.round.play, gs.round.goal);
    practice_after_play = gs.settings.practice_mode;
    returned_at = h.backend.Now();
    EXPECT_TRUE(gs.computer.queue_1.IsEmpty());
    EXPECT_TRUE(gs.computer.queue_2.IsEmpty());
  };

  const std::optional<int> code = h.Run();
  EXPECT_FALSE(code.has_value()) << "the game ended instead of asking for the next level";
  ASSERT_EQ(size_when_played, 5);
  EXPECT_TRUE(solved_by_computer);
  EXPECT_FALSE(practice_after_play);
  EXPECT_EQ(h.g.progress.last_solved_level, 3);
  int praised = 0;
  for (bool used : h.g.progress.praise_used) praised += used ? 1 : 0;
  EXPECT_EQ(praised, 1);  // celebrated once

  // From F6 to the solve the screen never stood still for longer than a
  // move's pause, under the practice title.
  Millis last_change = f6_at;
  Millis longest_still = 0;
  bool next_question_seen = false;
  for (const Frame& f : h.backend.Frames()) {
    if (f.at > f6_at && f.at <= returned_at) {
      EXPECT_EQ(f.screen.Width(), 40);
      const bool practice_title = f.screen.RowText(1).find("Practice Mode") != std::string::npos;
      EXPECT_TRUE(practice_title || f.at == returned_at) << f.at;
      longest_still = std::max(longest_still, f.at - last_change);
      last_change = f.at;
    }
    if (f.screen.Width() == 80 && f.at > returned_at &&
        Slice(f.screen, 7, 32, 44) == "Level (4-8) ?")
      next_question_seen = true;
  }
  // The search's moves and the plan's, each with its pause.
  EXPECT_GE(returned_at, f6_at + (alone.replayed + static_cast<Millis>(plan.size())) * 500);
  EXPECT_LE(returned_at, f6_at + (alone.replayed + static_cast<Millis>(plan.size())) * 500 + 40);
  EXPECT_LE(longest_still, 520);
  EXPECT_TRUE(next_question_seen);
  EXPECT_EQ(Slice(h.Screen(), 7, 32, 44), "Level (4-8) ?");
}

// Level 1 on this seed's board: the search shows its moves round a cycle
// and is caught there; Esc while the third move of the finish waits stops
// the finish after that move. The board keeps the moves played, and the
// round goes on: the player's own moves play on it, and the player quits.
TEST(ComputerPlayScenario, EscDuringTheFinishLeavesItsMovesAndTheRoundGoesOn) {
  const Round round = RoundOf(9, '1');
  const SearchAlone alone = SearchOnly(round);
  ASSERT_TRUE(alone.cycle) << "the search solves this round";
  const std::vector<int16_t> plan =
      PlanOn(std::make_shared<PatternCache>(), alone.board, round.goal);
  ASSERT_GT(plan.size(), 3u);
  BoardState after_esc = alone.board;
  for (size_t i = 0; i < 3; ++i) ApplyMove(after_esc, plan[i]);

  Harness h({"nosound"}, 9);
  AnswerFirstStart(h.backend, '1');
  h.backend.Extended(kScanF6, 4000);
  // The reader takes F6 within a blink step; the search's replays take 500 ms
  // a move; the finish's first move follows at once.
  h.backend.Key(kKeyEsc, static_cast<Millis>(alone.replayed) * 500 + 1250);
  for (uint8_t arrow : {kScanUp, kScanLeft, kScanDown, kScanRight}) h.backend.Extended(arrow, 300);
  h.backend.Key(kKeyEsc, 300).Key('Y', 300);

  int commands = 0;
  int player_moves_played = 0;
  BoardState before = round.play;
  h.g.after_command = [&](const GameState& gs) {
    ++commands;
    if (commands == 1) {
      ASSERT_TRUE(gs.round.computer_played);
      EXPECT_TRUE(BoardsEqual(gs.round.play, after_esc));
      EXPECT_FALSE(BoardsEqual(gs.round.play, gs.round.goal));
      EXPECT_TRUE(gs.computer.queue_1.IsEmpty());
      EXPECT_TRUE(gs.computer.queue_2.IsEmpty());
      EXPECT_FALSE(gs.settings.practice_mode);
      EXPECT_EQ(gs.settings.replay_delay, 500);
    } else if (commands <= 5) {
      EXPECT_FALSE(gs.round.computer_played);
      if (!BoardsEqual(gs.round.play, before)) ++player_moves_played;
    }
    before = gs.round.play;
  };
  const std::optional<int> code = h.Run();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(commands, 6);  // F6, four arrows, and the confirmed quit
  EXPECT_GE(player_moves_played, 2);
  EXPECT_EQ(h.g.progress.last_solved_level, 0);
}

// The round a seed, a level and a goal give, after the player's moves: read
// at the command after the last of them, a declined give-up.
Round RoundAfter(uint64_t seed, char level, char pattern, std::initializer_list<uint8_t> arrows) {
  Harness h({"nosound"}, seed);
  AnswerFirstStart(h.backend, level, pattern);
  h.backend.Extended(kScanF9, 4000).Key('n', 300);
  for (uint8_t arrow : arrows) h.backend.Extended(arrow, 300);
  h.backend.Extended(kScanF9, 300).Key('n', 300);
  int commands = 0;
  std::optional<Round> round;
  h.g.after_command = [&](const GameState& gs) {
    if (++commands == static_cast<int>(arrows.size()) + 2 && !round)
      round = Round{gs.round.play, gs.round.goal, gs.round.last_direction};
  };
  h.Run();
  EXPECT_TRUE(round.has_value());
  return round.value_or(Round{});
}

// The search run step by step on a round, against a record of every state
// it was in: the step whose state came before, the step it came at first,
// and where the search said it was caught.
struct FirstRepeat {
  int64_t repeat = -1;  // 0-based step whose state had been seen
  int64_t first = -1;
  int64_t caught_at = -1;  // the search's step count once caught
  int64_t period = 0;
  int64_t replayed_at_repeat = -1;
  int64_t replayed_when_caught = -1;
};
FirstRepeat WatchSearch(const Round& round) {
  RoundGame game(round);
  GameState& g = game.g;
  g.settings.replay_delay = 0;
  using Cells = std::vector<int16_t>;
  const auto cells = [](const BoardState& b) { return Cells(&b.cells[1], &b.cells[1] + b.Area()); };
  std::map<std::tuple<Cells, Cells, Direction, Direction>, int64_t> seen;
  FirstRepeat run;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  for (int64_t step = 0; step < 200'000 && !search.stop_requested; ++step) {
    const auto state =
        std::make_tuple(cells(search.branch_1.board), cells(search.branch_2.board),
                        search.branch_1.forbidden_direction, search.branch_2.forbidden_direction);
    const auto [it, fresh] = seen.emplace(state, step);
    if (!fresh && run.repeat < 0) {
      run.repeat = step;
      run.first = it->second;
      run.replayed_at_repeat = search.replayed_moves;
    }
    ComputerPlayStep(g, search);
    if (search.cycle_found) {
      run.caught_at = search.steps;
      run.period = search.cycle_length;
      run.replayed_when_caught = search.replayed_moves;
      break;
    }
  }
  EndSearch(search);
  return run;
}

// The search is caught at the very step its whole state first comes round
// again, with that round's length, and shows none of the cycle's moves a
// second time: on the 4 x 4 board where a check that saved the state at
// 1, 2, 4, ... steps went on to step 1052 (500 moves of the same loop shown),
// and on a table of rounds whose first repeats a record of every state gives.
TEST(ComputerPlayScenario, TheSearchIsCaughtAtTheFirstRepeatOfItsState) {
  struct Case {
    uint64_t seed;
    char level, pattern;
    std::initializer_list<uint8_t> arrows;
    int64_t repeat, period;  // the step (counted from 1) whose state came before
  };
  const Case cases[] = {
      {2012, '2', 'U', {kScanRight}, 552, 28},
      {409, '3', 'U', {}, 54, 12},
      {9, '1', 'U', {}, 43, 24},
      {77, '4', 'R', {}, 114, 20},
      {31, '6', 'U', {kScanUp}, 108, 12},
      {5, '8', 'R', {}, 159, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed << ", level " << c.level);
    const FirstRepeat run = WatchSearch(RoundAfter(c.seed, c.level, c.pattern, c.arrows));
    ASSERT_GE(run.repeat, 0) << "the state never came round";
    EXPECT_EQ(run.repeat + 1, c.repeat);
    EXPECT_EQ(run.repeat - run.first, c.period);
    // Caught in the step whose state was the repeat, before it played anything.
    EXPECT_EQ(run.caught_at, run.repeat + 1);
    EXPECT_EQ(run.period, c.period);
    EXPECT_EQ(run.replayed_when_caught, run.replayed_at_repeat);
  }
}

// The first F6 of a run on a 4 x 4 board, the 4 x 4 tables not built yet
// (the 3 x 3 one is, as the round's start builds it first): the finish's
// first move comes at once after the cycle is found, at the game's pace and
// at full speed, every later one within 50 ms of its due time on the
// scripted clock, the board reaches the goal, and the finish has built no
// 4 x 4 table on the game's thread meanwhile.
TEST(ComputerPlayScenario, TheFirstFinishDoesNotWaitForTablesStillToBeBuilt) {
  const Round round = RoundAfter(2012, '2', 'U', {kScanRight});
  const auto cells = static_cast<size_t>(round.goal.Area());
  const std::vector<TableKey> tables =
      FinishTables(4, std::span<const int16_t>(&round.goal.cells[1], cells));
  for (const int16_t pace : {int16_t{500}, int16_t{0}}) {
    SCOPED_TRACE(::testing::Message() << "pace " << pace);
    RoundGame game(round);
    ScriptedConsole& rig = game.rig;
    GameState& g = game.g;
    g.settings.replay_delay = pace;
    g.computer.pattern_cache = std::make_shared<PatternCache>();
    for (const TableKey& key : tables)
      if (key.n == 3) g.computer.pattern_cache->Get(3, key.group)->Build(PlanDeadline::Never());
    ComputerSearch search;
    BeginComputerPlay(g, search);
    RunComputerSearch(g, search);
    ASSERT_TRUE(search.cycle_found);
    EndSearch(search);
    const Millis cycle_at = rig.backend.Now();
    rig.backend.RecordFrames(true);
    const ComputerFinish finish = FinishComputerPlay(g);
    EXPECT_TRUE(finish.reached_goal);
    EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
    // At most the pieces of planning of one line before the first move.
    EXPECT_LE(finish.first_move_slices, 2);
    EXPECT_LE(finish.longest_wait, 50);
    for (const TableKey& key : tables)
      EXPECT_EQ(g.computer.pattern_cache->Ready(key.n, key.group), key.n == 3) << key.n;
    // The moves on the screen: the first within the bound, none of them
    // further apart than the pace and 50 ms. (At full speed the scripted
    // clock stands still: all of them are shown at once.)
    if (pace == 0) continue;
    std::vector<Millis> moved;
    std::vector<int16_t> before(&round.play.cells[1], &round.play.cells[1] + cells);
    for (const Frame& f : rig.backend.Frames()) {
      const std::vector<int16_t> shown = ShownBoard(f.screen, g.round.layout);
      if (shown != before) moved.push_back(f.at);
      before = shown;
    }
    ASSERT_FALSE(moved.empty());
    EXPECT_LE(moved.front() - cycle_at, pace);
    for (size_t i = 1; i < moved.size(); ++i)
      EXPECT_LE(moved[i] - moved[i - 1], pace + 50) << "between moves " << i - 1 << " and " << i;
  }
}

}  // namespace
}  // namespace zq
