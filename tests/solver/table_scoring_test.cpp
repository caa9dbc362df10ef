// The search scores trial moves from tables and keeps each branch's distance
// up to date move by move. These tests hold it to the plain way of doing it:
// a copy of the board and a full ManhattanDistance per move, and the plain
// model of the search built on that.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "display/playfield.h"
#include "game/computer_play.h"
#include "game/game_state.h"
#include "game/round.h"
#include "solver/move_queue.h"
#include "solver/two_branch_search.h"
#include "support/harness.h"
#include "tests/solver/cycling_board.h"
#include "tests/solver/two_branch_model.h"

namespace zq {
namespace {

std::vector<int16_t> Items(const MoveQueue& queue) {
  std::vector<int16_t> out;
  for (const QueueNode* n = queue.Head(); n != nullptr; n = n->next) out.push_back(n->value);
  return out;
}

// One game on its own scripted console that never runs out of time.
struct Game : testing::Harness {
  explicit Game(uint64_t seed) : Harness({}, seed) {
    backend.SetLinger(std::numeric_limits<Millis>::max() / 4);
    con.SeedRandom();
    con.SetTextMode(TextMode::k40Columns);
    g.settings.replay_delay = 0;
  }
  // A round as the game sets it up: the goal (usual or random), then the
  // play board scrambled by N^4 moves.
  void SetUp(int16_t n, char pattern) {
    g.round.size = n;
    g.round.layout = ComputeBoardOrigin(g.round.size);
    g.round.goal = MakeGoal(g.con, g.round.size, pattern);
    ResetBoard(g.round.play, g.round.size);
    g.round.last_direction = ScrambleBoard(g.con, g.round.layout, g.round.play,
                                           static_cast<int32_t>(n) * n * n * n, false);
  }
};

TEST(TableScoringTest, ScoresAndDistancesEqualThoseOfTheMovedCopyOnEverySize) {
  Game game(77);
  GameState& g = game.g;
  for (int16_t n = 3; n <= 10; ++n) {
    for (char pattern : {'U', 'R'}) {
      game.SetUp(n, pattern);
      SearchTables tables;
      BuildSearchTables(g.round.goal, tables);
      BoardState board = g.round.play;
      for (int walk = 0; walk < 300; ++walk) {
        // From near the goal to far from it, and the blank everywhere.
        if (walk == 0) board = g.round.goal;
        ScrambleBoard(g.con, g.round.layout, board, 1 + walk % 9, false);
        const int16_t distance = ManhattanDistance(board, g.round.goal);
        ASSERT_EQ(TableDistance(tables, board), distance) << "n " << n << " walk " << walk;
        for (Direction forbidden = kNoDirection; forbidden <= kLeft; ++forbidden) {
          for (int row : {1, 2}) {
            ScoreTable plain;
            ScoreTable fast;
            plain.fill(77);
            fast.fill(77);
            ScoreMoves(plain, row, board, g.round.goal, forbidden);
            ScoreMovesFast(tables, fast, row, board, forbidden, distance);
            ASSERT_EQ(fast, plain) << "n " << n << " goal " << pattern << " walk " << walk
                                   << " forbidden " << forbidden << " row " << row;
          }
        }
      }
    }
  }
}

struct Outcome {
  int64_t steps = 0;
  bool stopped = false;
  bool cycle = false;
  int64_t commits = 0;
  int64_t commits_in_cycle = 0;  // in the rounds run after the cycle was found
};

plain::Tiles TilesOf(const BoardState& board) {
  plain::Tiles tiles;
  for (int c = 1; c <= board.size * board.size; ++c)
    tiles.push_back(board.cells[static_cast<size_t>(c)]);
  return tiles;
}

// Runs the table search and the plain model (tests/solver/two_branch_model.h)
// from the same round side by side and checks after every step that they
// chose, committed, replayed and queued the same. When the table search
// reports a cycle, the model is run on to show that it never stops and
// really goes round, the same commits in every round.
void CompareSearches(Game& game, int64_t max_steps, const std::string& what, Outcome& out) {
  GameState& g = game.g;
  plain::TwoBranchModel model(g.round.size, TilesOf(g.round.play), TilesOf(g.round.goal),
                              g.round.last_direction);
  ComputerSearch fast;
  BeginComputerPlay(g, fast);
  for (int64_t step = 1; step <= max_steps; ++step) {
    SCOPED_TRACE(what + " step " + std::to_string(step));
    ComputerPlayStep(g, fast);
    if (fast.cycle_found) {
      out.cycle = true;
      break;
    }
    const bool running = model.Step();
    out.steps = step;
    EXPECT_EQ(fast.stop_requested, !running);
    EXPECT_EQ(TilesOf(g.round.play), model.real()) << "real boards differ";
    if (!running) {
      out.stopped = true;
      EXPECT_TRUE(g.computer.queue_1.IsEmpty());
      EXPECT_TRUE(g.computer.queue_2.IsEmpty());
      break;
    }
    EXPECT_EQ(fast.last_pick_1, model.pick_1());
    EXPECT_EQ(fast.last_pick_2, model.pick_2());
    EXPECT_EQ(fast.last_commit, model.commit());
    if (model.commit() != 0) ++out.commits;
    EXPECT_EQ(TilesOf(fast.branch_1.board), model.one().cells);
    EXPECT_EQ(TilesOf(fast.branch_2.board), model.two().cells);
    EXPECT_EQ(fast.branch_1.forbidden_direction, model.one().forbidden);
    EXPECT_EQ(fast.branch_2.forbidden_direction, model.two().forbidden);
    EXPECT_EQ(fast.branch_1.distance, ManhattanDistance(fast.branch_1.board, g.round.goal));
    EXPECT_EQ(fast.branch_2.distance, ManhattanDistance(fast.branch_2.board, g.round.goal));
    EXPECT_EQ(g.round.last_direction, model.pick_2());  // the latest move on any board
    EXPECT_EQ(fast.branch_1.queued, static_cast<int64_t>(model.one().queue.size()));
    EXPECT_EQ(fast.branch_2.queued, static_cast<int64_t>(model.two().queue.size()));
    // Queues only ever grow at the back or empty at once, so equal lengths
    // and equal newest items each step keep them equal; the whole contents
    // are compared now and then all the same.
    ASSERT_FALSE(g.computer.queue_1.IsEmpty());
    ASSERT_FALSE(g.computer.queue_2.IsEmpty());
    EXPECT_EQ(g.computer.queue_1.Tail()->value, model.one().queue.back());
    EXPECT_EQ(g.computer.queue_2.Tail()->value, model.two().queue.back());
    if (step % 64 == 0 || model.commit() != 0) {
      EXPECT_EQ(Items(g.computer.queue_1), model.one().queue);
      EXPECT_EQ(Items(g.computer.queue_2), model.two().queue);
    }
    if (::testing::Test::HasFailure()) break;
  }
  if (out.cycle && !::testing::Test::HasFailure()) {
    SCOPED_TRACE(what + " after the cycle was found at step " + std::to_string(fast.steps));
    EXPECT_GT(fast.cycle_length, 0);
    // Both searches are at the same state; the table search is to stay there.
    EXPECT_EQ(TilesOf(fast.branch_1.board), model.one().cells);
    EXPECT_EQ(TilesOf(fast.branch_2.board), model.two().cells);
    const plain::TwoBranchModel::Branch at_1 = model.one();
    const plain::TwoBranchModel::Branch at_2 = model.two();
    const size_t queued_1 = Items(g.computer.queue_1).size();
    const plain::Tiles real = model.real();
    // Every round of the cycle makes the same commits as the first; the
    // whole state comes back after each round and at no other step.
    std::vector<int> round_commits;
    for (int64_t k = 1; k <= 50 * fast.cycle_length; ++k) {
      ASSERT_TRUE(model.Step()) << k;
      if (k <= fast.cycle_length)
        round_commits.push_back(model.commit());
      else
        ASSERT_EQ(model.commit(), round_commits[static_cast<size_t>((k - 1) % fast.cycle_length)])
            << k;
      if (model.commit() != 0) ++out.commits_in_cycle;
      const bool back = model.one().cells == at_1.cells && model.two().cells == at_2.cells &&
                        model.one().forbidden == at_1.forbidden &&
                        model.two().forbidden == at_2.forbidden;
      ASSERT_EQ(back, k % fast.cycle_length == 0) << k;
    }
    // Commits or not, after whole rounds the real board is where it was.
    EXPECT_EQ(model.real(), real);
    // Further calls of the table search's step change nothing.
    const int64_t steps = fast.steps;
    for (int k = 0; k < 100; ++k) ComputerPlayStep(g, fast);
    EXPECT_EQ(fast.steps, steps);
    EXPECT_EQ(Items(g.computer.queue_1).size(), queued_1);
    EXPECT_EQ(TilesOf(fast.branch_1.board), at_1.cells);
  }
  EndSearch(fast);
}

void SetBoard(GameState& g, const std::vector<int16_t>& cells) {
  for (size_t c = 1; c <= cells.size(); ++c) {
    g.round.play.cells[c] = cells[c - 1];
    g.round.play.where[static_cast<size_t>(cells[c - 1])] = static_cast<int16_t>(c);
  }
  g.round.play.blank = g.round.play.where[cells.size()];
}

TEST(TableScoringTest, TheSearchMakesTheSameStepsAsThePlainModelOnEverySize) {
  {
    Game game(1);
    game.SetUp(4, 'U');
    SetBoard(game.g, kCyclingBoard);
    game.g.round.last_direction = kCyclingLastMove;
    Outcome o;
    CompareSearches(game, 3000, "cycling 4 x 4", o);
    ASSERT_TRUE(o.cycle);
    EXPECT_GT(o.commits, 5);
    EXPECT_EQ(o.commits_in_cycle, 0);  // this one goes round without showing a move
  }
  int solved = 0;
  int64_t commits = 0;
  int cycles_with_commits = 0;
  for (int16_t n = 3; n <= 10; ++n) {
    for (int board = 0; board < 4; ++board) {
      const char pattern = board == 3 ? 'R' : 'U';
      const uint64_t seed = 1000u * static_cast<uint64_t>(n) + static_cast<uint64_t>(board);
      Game game(seed);
      game.SetUp(n, pattern);
      Outcome o;
      CompareSearches(game, 3000, "n " + std::to_string(n) + " board " + std::to_string(board), o);
      if (::testing::Test::HasFailure()) return;
      solved += o.stopped ? 1 : 0;
      commits += o.commits;
      cycles_with_commits += o.commits_in_cycle > 0 ? 1 : 0;
    }
  }
  // The runs went through the search's main paths.
  EXPECT_GT(solved, 0);
  EXPECT_GT(commits, 1000);
  // Cycles that show moves on the way are caught too, not only still ones.
  EXPECT_GT(cycles_with_commits, 5);
}

}  // namespace
}  // namespace zq
