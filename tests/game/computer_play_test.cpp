#include "game/computer_play.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/playfield.h"
#include "game/round.h"
#include "solver/complete_planner.h"
#include "solver/move_queue.h"
#include "solver/pattern_database.h"
#include "solver/two_branch_search.h"
#include "support/harness.h"
#include "tests/solver/cycling_board.h"

namespace zq {
namespace {

using Cells = std::vector<int16_t>;

// A 3 x 3 round as the game sets it up (seed 9) whose search goes round a
// cycle of 24 steps that shows moves on the real board each time round.
const Cells kCommittingRound = {1, 9, 3, 5, 4, 8, 2, 7, 6};
constexpr Direction kCommittingRoundLastMove = kRight;

BoardState BoardFrom(const Cells& cells) {
  BoardState board;
  int16_t n = 1;
  while (n * n < static_cast<int16_t>(cells.size())) ++n;
  board.size = n;
  for (size_t c = 1; c <= cells.size(); ++c) {
    board.cells[c] = cells[c - 1];
    board.where[static_cast<size_t>(cells[c - 1])] = static_cast<int16_t>(c);
  }
  board.blank = board.where[cells.size()];
  return board;
}

// Whether `after` is `before` with one number slid into the blank.
bool OneMoveApart(const Cells& before, const Cells& after) {
  const BoardState from = BoardFrom(before);
  for (Direction d = kUp; d <= kLeft; ++d) {
    if (!IsLegalMove(from, d)) continue;
    BoardState moved = from;
    ApplyMove(moved, d);
    if (std::equal(after.begin(), after.end(), moved.cells.begin() + 1)) return true;
  }
  return false;
}

std::vector<int16_t> Items(const MoveQueue& queue) {
  std::vector<int16_t> out;
  for (const QueueNode* n = queue.Head(); n != nullptr; n = n->next) out.push_back(n->value);
  return out;
}

// A 40-column screen and a game state whose board is set by hand.
class ComputerPlayTest : public ::testing::Test, public testing::Harness {
 protected:
  ComputerPlayTest() : Harness({}, 20261218) {
    backend.SetLinger(1'000'000'000);
    con.SeedRandom();
    con.SetTextMode(TextMode::k40Columns);
    SetSize(3);
  }

  void SetSize(int16_t n) {
    g.round.size = n;
    g.round.layout = ComputeBoardOrigin(g.round.size);
    ResetBoard(g.round.goal, g.round.size);
    ResetBoard(g.round.play, g.round.size);
  }

  void SetPlay(const Cells& cells) { g.round.play = BoardFrom(cells); }

  // Moves the real board from where it is, as a player would: the last
  // move is the last direction.
  void Play(std::initializer_list<Direction> moves) {
    for (Direction d : moves) {
      ASSERT_TRUE(IsLegalMove(g.round.play, d));
      ApplyMove(g.round.play, d);
      g.round.last_direction = d;
    }
  }

  Cells CellsOf(const BoardState& board) const {
    Cells out;
    for (int c = 1; c <= g.round.size * g.round.size; ++c)
      out.push_back(board.cells[static_cast<size_t>(c)]);
    return out;
  }

  // A branch move made by hand, keeping the branch's queue in step with it.
  void BranchPlays(SearchBranch& branch, Direction d) {
    ASSERT_TRUE(IsLegalMove(branch.board, d));
    branch.queue->Append(d);
    ++branch.queued;
    ApplyMove(branch.board, d);
    branch.forbidden_direction = OppositeDirection(d);
    branch.distance = ManhattanDistance(branch.board, g.round.goal);
  }

  // The number shown in a cell of the playfield, and its colour.
  std::string ShownAt(int16_t cell) const {
    return testing::ShownAt(con.Screen(), g.round.layout, cell);
  }
  int ForegroundAt(int16_t cell) const { return ForegroundOn(con.Screen(), cell); }
  bool TitleShowsPractice(const TextScreen& s) const {
    return s.RowText(1).find("Practice Mode") != std::string::npos;
  }
  int ForegroundOn(const TextScreen& s, int16_t cell) const {
    return testing::ForegroundAt(s, g.round.layout, cell);
  }
  Cells ShownBoard(const TextScreen& s) const { return testing::ShownBoard(s, g.round.layout); }

  // Each change of the board shown, from the board play started from, with
  // when it was shown and the screen then.
  struct ShownMove {
    Millis at;
    Cells board;
    TextScreen screen;
  };
  std::vector<ShownMove> MovesShown(const Cells& start) const {
    std::vector<ShownMove> out;
    Cells last = start;
    for (const Frame& f : backend.Frames()) {
      Cells now = ShownBoard(f.screen);
      if (now == last) continue;
      last = now;
      out.push_back({f.at, std::move(now), f.screen});
    }
    return out;
  }

  // The search alone from a board, on a console of its own with this game's
  // size, goal and pace: where it stands when it is caught in a cycle.
  struct AtCycle {
    bool found = false;
    Cells board;           // the real board then
    int64_t replayed = 0;  // moves the search had shown
    Millis at = 0;         // virtual time
  };
  AtCycle SearchToTheCycle(const Cells& board, Direction last) const {
    testing::Harness probe({}, 20261218);
    probe.backend.SetLinger(1'000'000'000);
    probe.con.SetTextMode(TextMode::k40Columns);
    probe.g.round.size = g.round.size;
    probe.g.round.layout = g.round.layout;
    probe.g.round.goal = g.round.goal;
    probe.g.round.play = BoardFrom(board);
    probe.g.round.last_direction = last;
    probe.g.settings.replay_delay = g.settings.replay_delay;
    ComputerSearch search;
    BeginComputerPlay(probe.g, search);
    RunComputerSearch(probe.g, search);
    AtCycle at{search.cycle_found, CellsOf(probe.g.round.play), search.replayed_moves,
               probe.backend.Now()};
    EndSearch(search);
    return at;
  }

  // The complete method's plan from a board to this game's goal. Its tables
  // become the game's, so that a finish finds them built and plans at once.
  std::vector<int16_t> PlanFrom(const Cells& board) {
    if (!g.computer.pattern_cache) g.computer.pattern_cache = std::make_shared<PatternCache>();
    const Cells goal = CellsOf(g.round.goal);
    CompletePlanner planner(g.round.size, board, goal, *g.computer.pattern_cache);
    while (planner.Step(std::chrono::seconds(1)) == PlanStatus::kPlanning) {
    }
    EXPECT_EQ(planner.status(), PlanStatus::kDone);
    return {planner.moves().begin(), planner.moves().end()};
  }
};

// --- search steps on hand-made boards ------------------------------------

TEST_F(ComputerPlayTest, FirstStepCommitsBranchOneButShowsNothing) {
  // 1 2 3 / 4 _ 6 / 7 5 8 after Right, Down: Up would undo the Down; Right,
  // Down and Left all score 3.
  Play({kRight, kDown});
  const Cells start = CellsOf(g.round.play);
  const uint64_t version = con.Screen().Version();
  ComputerSearch search;
  BeginComputerPlay(g, search);
  ComputerPlayStep(g, search);

  EXPECT_EQ(CellsOf(g.round.play), start);
  EXPECT_EQ(con.Screen().Version(), version);
  EXPECT_EQ(backend.Now(), 0);
  // Branch 1 plays the best move, branch 2 the second best (branch 1's, by
  // direction order, ahead of branch 2's equal Right).
  EXPECT_EQ(Items(g.computer.queue_1), (std::vector<int16_t>{kRight}));
  EXPECT_EQ(Items(g.computer.queue_2), (std::vector<int16_t>{kDown}));
  EXPECT_EQ(CellsOf(search.branch_1.board), (Cells{1, 2, 3, 9, 4, 6, 7, 5, 8}));
  EXPECT_EQ(CellsOf(search.branch_2.board), (Cells{1, 9, 3, 4, 2, 6, 7, 5, 8}));
  EXPECT_EQ(search.branch_1.forbidden_direction, kLeft);
  EXPECT_EQ(search.branch_2.forbidden_direction, kUp);
  EXPECT_FALSE(search.stop_requested);
  EXPECT_EQ(search.replayed_moves, 0);
  EndSearch(search);
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
}

TEST_F(ComputerPlayTest, CornerWithItsOtherMoveForbiddenGivesBothBranchesTheSameMove) {
  // 1 2 3 / 4 5 6 / _ 7 8: only Down and Left are legal, and Left undoes the
  // last Right.
  Play({kRight, kRight});
  const Cells start = CellsOf(g.round.play);
  ComputerSearch search;
  BeginComputerPlay(g, search);
  ComputerPlayStep(g, search);
  EXPECT_EQ(CellsOf(g.round.play), start);
  EXPECT_EQ(Items(g.computer.queue_1), (std::vector<int16_t>{kDown}));
  EXPECT_EQ(Items(g.computer.queue_2), (std::vector<int16_t>{kDown}));
  EXPECT_EQ(CellsOf(search.branch_1.board), (Cells{1, 2, 3, 9, 5, 6, 4, 7, 8}));
  EXPECT_TRUE(BoardsEqual(search.branch_1.board, search.branch_2.board));

  // The next step splits the still equal branches again, so the shared Down
  // is certain and is played on the real board, paced by the delay.
  ComputerPlayStep(g, search);
  EXPECT_EQ(CellsOf(g.round.play), (Cells{1, 2, 3, 9, 5, 6, 4, 7, 8}));
  EXPECT_EQ(search.replayed_moves, 1);
  EXPECT_EQ(backend.Now(), 500);
  EXPECT_EQ(ShownAt(7), " 4");
  EXPECT_EQ(ForegroundAt(7), 14);
  EndSearch(search);
}

TEST_F(ComputerPlayTest, BothBestMovesFromBranchTwoReplayItsQueueAndCopyItToBranchOne) {
  // 1 2 3 / 5 6 8 / 4 _ 7; branch 1 has played Right, branch 2 Down.
  Play({kRight, kRight, kDown, kLeft, kLeft, kUp, kRight});
  ASSERT_EQ(CellsOf(g.round.play), (Cells{1, 2, 3, 5, 6, 8, 4, 9, 7}));
  g.settings.replay_delay = 300;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  BranchPlays(search.branch_1, kRight);
  BranchPlays(search.branch_2, kDown);
  ScoreTable table;
  ScoreMoves(table, 1, search.branch_1.board, g.round.goal, search.branch_1.forbidden_direction);
  ScoreMoves(table, 2, search.branch_2.board, g.round.goal, search.branch_2.forbidden_direction);
  ASSERT_EQ(table, (ScoreTable{-1, -1, 9, -1, -1, 7, 9, 7}));
  const Cells branch_2 = CellsOf(search.branch_2.board);

  ComputerPlayStep(g, search);
  EXPECT_EQ(CellsOf(g.round.play), branch_2);
  EXPECT_EQ(backend.Now(), 300);
  // Branch 2 plays its best (Right), branch 1, now a copy, the second best.
  EXPECT_EQ(Items(g.computer.queue_1), (std::vector<int16_t>{kLeft}));
  EXPECT_EQ(Items(g.computer.queue_2), (std::vector<int16_t>{kRight}));
  BoardState expect_1 = g.round.play;
  ApplyMove(expect_1, kLeft);
  BoardState expect_2 = g.round.play;
  ApplyMove(expect_2, kRight);
  EXPECT_EQ(CellsOf(search.branch_1.board), CellsOf(expect_1));
  EXPECT_EQ(CellsOf(search.branch_2.board), CellsOf(expect_2));
  EndSearch(search);
}

// --- whole runs of computer play on the scripted console ----------------

class ComputerPlayPracticeTest : public ComputerPlayTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(ComputerPlayPracticeTest, OneMoveFromTheGoalIsFoundAndReplayed) {
  const bool practice_before = GetParam();
  g.settings.practice_mode = practice_before;
  Play({kRight});  // 1 2 3 / 4 5 6 / 7 _ 8
  // As if the last move had been made elsewhere: Left (the way home) is
  // allowed.
  g.round.last_direction = kUp;
  // Numbers in another colour must come back yellow.
  DrawNumbers(g.con, g.round.layout, g.round.play, 3);
  backend.RecordFrames(true);

  ComputerPlay(g);

  EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
  EXPECT_EQ(backend.Now(), 500);  // one replayed move, one pause
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
  EXPECT_EQ(g.settings.practice_mode, practice_before);
  EXPECT_EQ(TitleShowsPractice(con.Screen()), practice_before);
  const TextScreen* during = backend.ScreenAt(0);
  ASSERT_NE(during, nullptr);
  EXPECT_TRUE(TitleShowsPractice(*during));
  for (int16_t cell = 1; cell <= 8; ++cell) {
    EXPECT_EQ(ShownAt(cell), (cell < 10 ? " " : "") + std::to_string(cell));
    EXPECT_EQ(ForegroundAt(cell), 14) << cell;
  }
}

INSTANTIATE_TEST_SUITE_P(PracticeBefore, ComputerPlayPracticeTest, ::testing::Bool());

TEST_F(ComputerPlayTest, EscInTheStepThatReachesTheGoalLeavesTheBoardUnsolved) {
  Play({kRight});
  g.round.last_direction = kUp;
  const Cells start = CellsOf(g.round.play);
  backend.Key(kKeyEsc);
  ComputerPlay(g);
  EXPECT_EQ(CellsOf(g.round.play), start);
  EXPECT_FALSE(IsSolved(g.round.play, g.round.goal));
  EXPECT_EQ(backend.Now(), 0);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
  // The last move made was branch 2's Right, on its private board.
  EXPECT_EQ(g.round.last_direction, kRight);
  EXPECT_FALSE(TitleShowsPractice(con.Screen()));
}

TEST_F(ComputerPlayTest, EscDuringAReplayFinishesItAndKeepsOnlyCommittedMoves) {
  // From here the third step commits branch 1's two moves, Up and Right; the
  // fourth would commit branch 2's Down.
  Play({kRight, kRight, kDown, kLeft, kLeft});
  // Both keys are pressed while the first replayed move waits. The replay
  // reads one after each move: "-" slows the second move down at once, Esc
  // comes after it.
  backend.KeyAt(1, KeyEvent{false, '-'});
  backend.KeyAt(2, KeyEvent{false, kKeyEsc});
  ComputerPlay(g);
  EXPECT_EQ(CellsOf(g.round.play), (Cells{1, 2, 3, 5, 6, 8, 4, 9, 7}));
  EXPECT_EQ(backend.Now(), 500 + 600);
  EXPECT_EQ(g.settings.replay_delay, 600);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
  EXPECT_EQ(ShownAt(8), "\xDB\xDB");  // the blank
  EXPECT_EQ(ShownAt(9), " 7");
}

TEST_F(ComputerPlayTest, ABranchOnTheGoalIsReplayedBranchOneFirst) {
  Play({kRight});  // 1 2 3 / 4 5 6 / 7 _ 8
  {
    // Only branch 2 is on the goal.
    ComputerSearch search;
    BeginComputerPlay(g, search);
    BranchPlays(search.branch_1, kRight);
    BranchPlays(search.branch_2, kLeft);
    ComputerPlayStep(g, search);
    EXPECT_TRUE(search.stop_requested);
    EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
    EXPECT_EQ(search.replayed_moves, 1);
    EXPECT_TRUE(g.computer.queue_1.IsEmpty());
    EXPECT_TRUE(g.computer.queue_2.IsEmpty());
    EndSearch(search);
  }
  Play({kRight});
  {
    // Both are; branch 2 took the long way round, branch 1's one move wins.
    ComputerSearch search;
    BeginComputerPlay(g, search);
    BranchPlays(search.branch_1, kLeft);
    for (Direction d : {kLeft, kRight, kLeft}) BranchPlays(search.branch_2, d);
    ComputerPlayStep(g, search);
    EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
    EXPECT_EQ(search.replayed_moves, 1);
    EXPECT_EQ(backend.Now(), 1000);  // one paced move each time
    EXPECT_TRUE(g.computer.queue_2.IsEmpty());
    EndSearch(search);
  }
}

TEST_F(ComputerPlayTest, DelayKeysMoveInStepsOfOneHundredBetweenZeroAndEleven) {
  struct Case {
    int16_t start;
    std::string keys;
    int16_t expected;
  };
  const Case cases[] = {
      {0, "+", 0},          {0, "=", 0},           {100, "+", 0},           {500, "=+", 300},
      {500, "-----", 1000}, {500, "------", 1100}, {500, "--------", 1100}, {1000, "_", 1100},
      {1100, "_-", 1100},   {500, "x\r ", 500},
  };
  for (const Case& c : cases) {
    testing::Harness run;
    run.backend.Text(c.keys);
    run.g.settings.replay_delay = c.start;
    bool stop = false;
    for (size_t i = 0; i < c.keys.size(); ++i)
      stop = HandleComputerKey(run.con, run.g.settings) || stop;
    EXPECT_EQ(run.g.settings.replay_delay, c.expected) << c.start << " " << c.keys;
    EXPECT_FALSE(stop);
  }
  testing::Harness run;
  run.backend.Key(kKeyEsc);
  EXPECT_TRUE(HandleComputerKey(run.con, run.g.settings));  // Esc asks to stop
  EXPECT_EQ(run.g.settings.replay_delay, 500);
}

TEST_F(ComputerPlayTest, FThreeActsAsEqualsAndTheDelayIsKeptForTheNextRun) {
  Play({kRight});
  g.round.last_direction = kUp;
  backend.Extended(kScanF3);  // F3: 0, then 61, which is '='
  ComputerPlay(g);
  ASSERT_TRUE(IsSolved(g.round.play, g.round.goal));
  // The 0 came at the first key check; the 61 waited for the next one,
  // after the replayed move had been paced at the old delay.
  EXPECT_EQ(backend.Now(), 500);
  EXPECT_EQ(g.settings.replay_delay, 400);

  Play({kRight});
  g.round.last_direction = kUp;
  ComputerPlay(g);
  EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
  EXPECT_EQ(backend.Now(), 900);
}

// --- a search caught in a cycle ------------------------------------------

// Once the state comes round with no commit in between, the search stops
// stepping at once: the queues stay as they are, the real board holds the
// committed moves, and no time passes beyond their replay.
TEST_F(ComputerPlayTest, ACycleWithoutCommitsStopsTheSearchWithTheQueuesAsTheyWere) {
  SetSize(4);
  SetPlay(kCyclingBoard);
  g.round.last_direction = kCyclingLastMove;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  RunComputerSearch(g, search);

  EXPECT_FALSE(search.stop_requested);
  EXPECT_TRUE(search.cycle_found);
  EXPECT_EQ(search.cycle_length, 12);
  EXPECT_EQ(search.replayed_moves, kCyclingCommittedMoves);
  EXPECT_EQ(CellsOf(g.round.play), kCyclingBoardCommitted);
  // The replayed moves' pauses, and hardly anything after the last one: a
  // search left running would have made some 16 steps, and grown each queue
  // by as many nodes, per virtual millisecond.
  EXPECT_GE(backend.Now(), kCyclingCommittedMoves * 500);
  EXPECT_LT(backend.Now(), kCyclingCommittedMoves * 500 + 20);
  EXPECT_LT(search.steps, 200);
  EXPECT_LT(backend.PollCount(), 200);
  EXPECT_LT(search.longest_queue, 4 * search.cycle_length);
  EXPECT_EQ(static_cast<int64_t>(Items(g.computer.queue_1).size()), search.branch_1.queued);
  EXPECT_LE(search.branch_1.queued, search.longest_queue);
  EXPECT_GT(search.branch_1.queued, 0);
  // A step asked for after the cycle does nothing.
  const int64_t steps = search.steps;
  ComputerPlayStep(g, search);
  EXPECT_EQ(search.steps, steps);

  // The queues still lead from the real board to the branch boards: only
  // stepping stopped.
  BoardState replay = g.round.play;
  for (int16_t d : Items(g.computer.queue_2)) ApplyMove(replay, d);
  EXPECT_EQ(CellsOf(replay), CellsOf(search.branch_2.board));
  EndSearch(search);
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
}

// Everything a step of the search depends on.
struct SearchState {
  Cells one, two;
  Direction forbidden_1, forbidden_2;
  auto operator<=>(const SearchState&) const = default;
};

// The search on the committing round shows moves all the way round its
// cycle: a check that starts afresh at every commit never sees a whole
// round go by, and would let it go round until Esc. The state is watched
// against a record of every state the search was in.
TEST_F(ComputerPlayTest, ACycleThatCommitsOnTheWayIsFound) {
  SetPlay(kCommittingRound);
  g.round.last_direction = kCommittingRoundLastMove;
  g.settings.replay_delay = 0;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  std::map<SearchState, int64_t> seen;
  std::vector<int64_t> commit_steps;
  int64_t first_repeat = -1;
  int64_t first_seen = -1;
  for (int64_t step = 0; !search.cycle_found && step < 10'000; ++step) {
    const SearchState state{CellsOf(search.branch_1.board), CellsOf(search.branch_2.board),
                            search.branch_1.forbidden_direction,
                            search.branch_2.forbidden_direction};
    const auto [it, fresh] = seen.emplace(state, step);
    if (!fresh && first_repeat < 0) {
      first_repeat = step;
      first_seen = it->second;
    }
    const int64_t replayed = search.replayed_moves;
    ComputerPlayStep(g, search);
    ASSERT_FALSE(search.stop_requested) << "a round the search solves";
    if (search.cycle_found) {
      EXPECT_GE(first_repeat, 0) << "found at step " << step << " before any state came again";
      EXPECT_EQ(search.replayed_moves, replayed);  // the step that found it did nothing
    } else if (search.replayed_moves > replayed) {
      commit_steps.push_back(step);
    }
  }
  ASSERT_TRUE(search.cycle_found);
  ASSERT_GE(first_repeat, 0);
  EXPECT_EQ(search.cycle_length, first_repeat - first_seen);
  EXPECT_LE(search.steps, 3 * (first_repeat + 1));
  // From the first time round on, moves were shown in every stretch of the
  // cycle's length.
  int64_t previous = first_seen;
  int64_t in_cycle = 0;
  for (int64_t step : commit_steps) {
    if (step < first_seen) continue;
    EXPECT_LT(step - previous, search.cycle_length) << "no commit for a whole round";
    previous = step;
    ++in_cycle;
  }
  EXPECT_GT(in_cycle, 2);
  EndSearch(search);
}

// From the moment a cycle is found, the complete method plays the board
// from where it stands to the goal as the replays play: one move per
// replay_delay through the real board's own move, numbers in yellow, the
// "Practice Mode" title, and the board solved at the end.
TEST_F(ComputerPlayTest, CaughtInACycleTheComputerFinishesTheBoardItself) {
  const AtCycle cycle = SearchToTheCycle(kCommittingRound, kCommittingRoundLastMove);
  ASSERT_TRUE(cycle.found);
  const std::vector<int16_t> plan = PlanFrom(cycle.board);
  ASSERT_FALSE(plan.empty());

  SetPlay(kCommittingRound);
  g.round.last_direction = kCommittingRoundLastMove;
  backend.RecordFrames(true);
  ComputerPlay(g);

  EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
  EXPECT_FALSE(g.settings.practice_mode);
  EXPECT_FALSE(TitleShowsPractice(con.Screen()));
  EXPECT_EQ(g.round.last_direction, plan.back());  // the moves went through the real board's move

  // The committed moves, then the plan's, one per 500 ms, each shown in
  // yellow under the practice title.
  const std::vector<ShownMove> shown = MovesShown(kCommittingRound);
  ASSERT_EQ(static_cast<int64_t>(shown.size()), cycle.replayed + static_cast<int64_t>(plan.size()));
  const auto finish = shown.begin() + cycle.replayed;
  EXPECT_EQ((finish - 1)->board, cycle.board);
  // The planning of the first move takes one key poll at most.
  EXPECT_LE(finish->at - cycle.at, 1);
  BoardState expect = BoardFrom(cycle.board);
  for (size_t i = 0; i < plan.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "finishing move " << i);
    ApplyMove(expect, plan[i]);
    const ShownMove& move = finish[static_cast<std::ptrdiff_t>(i)];
    EXPECT_EQ(move.board, CellsOf(expect));
    EXPECT_EQ(move.at, finish->at + static_cast<Millis>(i) * 500);
    EXPECT_TRUE(TitleShowsPractice(move.screen));
    for (int16_t cell = 1; cell <= 9; ++cell) {
      if (cell == expect.blank) continue;
      EXPECT_EQ(ForegroundOn(move.screen, cell), 14) << cell;
    }
  }
  EXPECT_EQ(backend.Now(), finish->at + static_cast<Millis>(plan.size()) * 500);
}

// Esc during the finish: the move in progress is completed and its pause
// waited out, nothing after it is played, and play ends as after any Esc.
TEST_F(ComputerPlayTest, EscDuringTheFinishStopsAfterTheMoveInProgress) {
  const AtCycle cycle = SearchToTheCycle(kCommittingRound, kCommittingRoundLastMove);
  ASSERT_TRUE(cycle.found);
  const std::vector<int16_t> plan = PlanFrom(cycle.board);
  ASSERT_GT(plan.size(), 4u);

  SetPlay(kCommittingRound);
  g.round.last_direction = kCommittingRoundLastMove;
  // Pressed while the third move of the finish waits out its pause.
  backend.KeyAt(cycle.at + 1250, KeyEvent{false, kKeyEsc});
  ComputerPlay(g);

  BoardState expect = BoardFrom(cycle.board);
  for (size_t i = 0; i < 3; ++i) ApplyMove(expect, plan[i]);
  EXPECT_EQ(CellsOf(g.round.play), CellsOf(expect));
  EXPECT_FALSE(IsSolved(g.round.play, g.round.goal));
  EXPECT_GE(backend.Now(), cycle.at + 1500);
  EXPECT_LE(backend.Now(), cycle.at + 1501);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_EQ(g.round.last_direction, plan[2]);
  EXPECT_TRUE(g.computer.queue_1.IsEmpty());
  EXPECT_TRUE(g.computer.queue_2.IsEmpty());
  EXPECT_FALSE(g.settings.practice_mode);
  EXPECT_FALSE(TitleShowsPractice(con.Screen()));
  EXPECT_EQ(ShownBoard(con.Screen()), CellsOf(expect));
}

// The keys of computer play act during the finish as during a replay: "-"
// and "_" slow the next moves down, "+", "=" and F3 (read as its scan code,
// the code of "=") speed them up, other keys are ignored.
TEST_F(ComputerPlayTest, PaceKeysDuringTheFinishChangeTheDelayFromTheNextMoveOn) {
  const AtCycle cycle = SearchToTheCycle(kCommittingRound, kCommittingRoundLastMove);
  ASSERT_TRUE(cycle.found);
  const std::vector<int16_t> plan = PlanFrom(cycle.board);
  ASSERT_GT(plan.size(), 8u);

  SetPlay(kCommittingRound);
  g.round.last_direction = kCommittingRoundLastMove;
  backend.RecordFrames(true);
  // Each key in the middle of a pause, read when that pause is over.
  const Millis t = cycle.at;
  backend.KeyAt(t + 250, KeyEvent{false, '-'});      // after move 1: 600
  backend.KeyAt(t + 800, KeyEvent{false, '_'});      // after move 2 (at +1100): 700
  backend.KeyAt(t + 1500, KeyEvent{false, 'x'});     // after move 3 (at +1800): ignored
  backend.KeyAt(t + 2000, KeyEvent{false, '+'});     // after move 4 (at +2500): 600
  backend.KeyAt(t + 2700, KeyEvent{true, kScanF3});  // 0, then '=' a move later: 500
  ComputerPlay(g);
  ASSERT_TRUE(IsSolved(g.round.play, g.round.goal));
  EXPECT_EQ(g.settings.replay_delay, 500);
  EXPECT_EQ(backend.KeysLeft(), 0u);

  const std::vector<ShownMove> shown = MovesShown(kCommittingRound);
  ASSERT_EQ(static_cast<int64_t>(shown.size()), cycle.replayed + static_cast<int64_t>(plan.size()));
  const auto finish = shown.begin() + cycle.replayed;
  const std::vector<Millis> gaps = {500, 600, 700, 700, 600, 600, 500, 500};
  for (size_t i = 0; i < gaps.size(); ++i)
    EXPECT_EQ(
        finish[static_cast<std::ptrdiff_t>(i + 1)].at - finish[static_cast<std::ptrdiff_t>(i)].at,
        gaps[i])
        << "between finishing moves " << i << " and " << i + 1;
}

// A still cycle (no commits on the way round) is finished too: the board
// stood still until Esc before.
TEST_F(ComputerPlayTest, ACycleWithoutCommitsIsFinishedFromTheCommittedBoard) {
  SetSize(4);
  SetPlay(kCyclingBoard);
  g.round.last_direction = kCyclingLastMove;
  g.settings.replay_delay = 100;
  DrawNumbers(g.con, g.round.layout, g.round.play, 14);  // as ComputerPlay does first
  backend.RecordFrames(true);
  ComputerFinish finish;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  RunComputerPlay(g, search, &finish);
  EndSearch(search);

  EXPECT_TRUE(search.cycle_found);
  EXPECT_TRUE(finish.reached_goal);
  EXPECT_FALSE(finish.stopped);
  EXPECT_TRUE(IsSolved(g.round.play, g.round.goal));
  EXPECT_GT(finish.slices, 0);
  const std::vector<ShownMove> shown = MovesShown(kCyclingBoard);
  ASSERT_EQ(static_cast<int64_t>(shown.size()), kCyclingCommittedMoves + finish.moves);
  EXPECT_EQ(shown[kCyclingCommittedMoves - 1].board, kCyclingBoardCommitted);
  // Every move shown is one legal move from the one before.
  for (size_t i = 1; i < shown.size(); ++i)
    EXPECT_TRUE(OneMoveApart(shown[i - 1].board, shown[i].board)) << i;
  EXPECT_EQ(shown.back().board, CellsOf(g.round.goal));
}

// Replaying each queue on the real board gives its branch's board, after
// every step; a solved run ends on the goal with the queues empty.
TEST_F(ComputerPlayTest, QueuesAlwaysLeadFromTheRealBoardToTheBranchBoards) {
  for (const int16_t n : {int16_t{3}, int16_t{4}, int16_t{5}}) {
    SetSize(n);
    g.round.last_direction =
        ScrambleBoard(g.con, g.round.layout, g.round.play, n * n * n * n, false);
    g.settings.replay_delay = 0;
    ComputerSearch search;
    BeginComputerPlay(g, search);
    for (int step = 0; step < 3000 && !search.stop_requested; ++step) {
      ComputerPlayStep(g, search);
      if (search.stop_requested) break;  // the branch left over is thrown away
      for (const SearchBranch* b : {&search.branch_1, &search.branch_2}) {
        BoardState replay = g.round.play;
        int64_t count = 0;
        for (int16_t d : Items(*b->queue)) {
          ASSERT_TRUE(IsLegalMove(replay, d)) << "n " << n << " step " << step;
          ApplyMove(replay, d);
          ++count;
        }
        ASSERT_EQ(count, b->queued);
        ASSERT_EQ(CellsOf(replay), CellsOf(b->board)) << "n " << n << " step " << step;
        ASSERT_EQ(replay.blank, b->board.blank);
      }
    }
    if (search.stop_requested) {
      EXPECT_TRUE(IsSolved(g.round.play, g.round.goal)) << n;
      EXPECT_TRUE(g.computer.queue_1.IsEmpty());
      EXPECT_TRUE(g.computer.queue_2.IsEmpty());
    }
    EndSearch(search);
  }
}

}  // namespace
}  // namespace zq
