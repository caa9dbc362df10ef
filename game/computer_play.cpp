#include "game/computer_play.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "console/keys.h"
#include "display/playfield.h"
#include "display/title.h"
#include "game/round.h"
#include "solver/complete_planner.h"

namespace zq {

namespace {
using Clock = std::chrono::steady_clock;

constexpr int16_t kDelayStep = 100;
constexpr int16_t kSlowestBeforeStep = 1000;
// One piece of the finish's planning: short, so that the keys are looked at
// often enough and a move's pause keeps its length.
constexpr auto kPlanSlice = std::chrono::milliseconds(15);
// At full speed, the piece after each move while the plan is not complete
// (the board keeps moving while the rest is worked out), and the pieces
// while no move is known.
constexpr auto kFullSpeedSlice = std::chrono::milliseconds(4);
// A move's pause is spent in parts of this many milliseconds, each a sleep
// and a piece of planning: the back end gets its turn (the window and the
// page draw then), and the moves keep their pace while the planning goes on.
constexpr int kPausePart = 20;
// The longest the board may wait for its next move beyond the pace before
// the plan is hurried (the 3 x 3 way for a 4 x 4 board or block whose
// fewest-moves search is long): its first line follows within a few pieces.
constexpr Millis kStillLimit = 10;

std::span<const int16_t> CellsOf(const BoardState& board) {
  return {&board.cells[1], static_cast<std::size_t>(board.Area())};
}

void PlanSlice(CompletePlanner& planner, ComputerFinish& finish, Clock::time_point start,
               Clock::duration budget = kPlanSlice) {
  const Clock::time_point before = Clock::now();
  planner.Step(budget);
  const Clock::time_point after = Clock::now();
  ++finish.slices;
  finish.planning += after - before;
  finish.longest_slice = std::max(finish.longest_slice, after - before);
  if (finish.first_move == Clock::duration::zero() && !planner.moves().empty()) {
    finish.first_move = after - start;
    finish.first_move_slices = finish.slices;
  }
}

// A pause of `milliseconds` in parts, the tables asked for ahead built
// between them where there is no thread to build them (the page).
void PauseBuildingAhead(Console& con, PatternCache* cache, int milliseconds) {
  int left = milliseconds;
  while (left > 0 && cache != nullptr && cache->HasWorkAhead()) {
    const int part = std::min(left, kPausePart);
    con.Pause(part);
    left -= part;
    cache->WorkAhead(PlanDeadline(kPlanSlice));
  }
  if (left > 0 || milliseconds == 0) con.Pause(left);
}

// replay_delay after a move, with the planning of the moves to come going on
// meanwhile (and, once the plan is complete, the tables built ahead).
void PauseWhilePlanning(GameState& g, CompletePlanner& planner, ComputerFinish& finish,
                        Clock::time_point start) {
  if (g.settings.replay_delay == 0) {
    if (planner.status() == PlanStatus::kPlanning)
      PlanSlice(planner, finish, start, kFullSpeedSlice);
    g.con.Pause(0);
    return;
  }
  int left = g.settings.replay_delay;
  while (left > 0 && planner.status() == PlanStatus::kPlanning) {
    // The pause first, so that the move shows at once. Each part is chained
    // to the end of the one before: the planning does not lengthen it.
    const int part = std::min(left, kPausePart);
    g.con.Pause(part);
    left -= part;
    PlanSlice(planner, finish, start);
  }
  if (left > 0) PauseBuildingAhead(g.con, g.computer.pattern_cache.get(), left);
}
}  // namespace

void PrepareComputerPlay(ComputerPlayState& computer, const BoardState& goal) {
  PatternCache* cache = computer.pattern_cache.get();
  if (cache == nullptr || !cache->builds_ahead()) return;
  const std::vector<TableKey> tables = FinishTables(goal.size, CellsOf(goal));
  // The 3 x 3 table at once (about 50 ms, once per run and kind of goal):
  // every finish needs one, the one without 4 x 4 tables too, and a finish
  // that had to build it would stand still meanwhile. The 4 x 4 ones
  // (seconds) in the background.
  for (const TableKey& key : tables)
    if (key.n == 3) cache->Get(key.n, key.group)->Build(PlanDeadline::Never());
  cache->BuildAhead(tables);
}

void BeginComputerPlay(GameState& g, ComputerSearch& search) {
  // Neither branch may begin by undoing the move last made on the real board
  // (or, after an Esc, on branch 2's board).
  StartSearch(search, g.round.play, g.round.goal, OppositeDirection(g.round.last_direction),
              g.computer.queue_1, g.computer.queue_2);
}

void ComputerPlayStep(GameState& g, ComputerSearch& search) {
  const SearchStep step = NextSearchStep(search);
  if (step.kind == StepKind::kCycle) return;
  // The moves that are certain now reach the real board, paced.
  if (step.replay_branch != 0 && ReplayQueue(g, *search.Branch(step.replay_branch).queue))
    search.stop_requested = true;
  AdvanceSearch(search, step);
  if (step.kind == StepKind::kGoal) return;
  // The branch moves are the latest moves made on any board: a new computer
  // play right after Esc may not begin with the reverse of branch 2's.
  g.round.last_direction = step.pick_2;
  if (g.con.KeyWaiting() && HandleComputerKey(g.con, g.settings)) search.stop_requested = true;
}

void RunComputerSearch(GameState& g, ComputerSearch& search) {
  while (!search.stop_requested && !search.cycle_found) ComputerPlayStep(g, search);
}

void RunComputerPlay(GameState& g, ComputerSearch& search, ComputerFinish* finish) {
  RunComputerSearch(g, search);
  if (search.stop_requested) return;
  // Caught in a cycle: the search would only go round the same steps for
  // ever. What it has not committed is thrown away, and the board is
  // finished from where it stands.
  EndSearch(search);
  const ComputerFinish done = FinishComputerPlay(g);
  if (finish != nullptr) *finish = done;
}

ComputerFinish FinishComputerPlay(GameState& g) {
  ComputerFinish finish;
  if (!g.computer.pattern_cache) g.computer.pattern_cache = std::make_shared<PatternCache>();
  // Only the tables already built: the 4 x 4 ones take seconds to build,
  // and the board must not stand still meanwhile.
  CompletePlanner planner(g.round.size, CellsOf(g.round.play), CellsOf(g.round.goal),
                          *g.computer.pattern_cache, TableUse::kReadyOnly);
  const Clock::time_point start = Clock::now();
  Backend& clock = g.con.GetBackend();
  // When the next move is due: the start, then the end of each move's pause.
  Millis due = clock.Now();
  // The plan grows while it is played: the moves known so far are played as
  // a replay plays them, and when none is left to play the planning goes on
  // between key checks.
  std::size_t next = 0;
  Clock::time_point last_move = start;
  while (!finish.stopped) {
    if (next < planner.moves().size()) {
      const Millis now = clock.Now();
      finish.longest_wait = std::max(finish.longest_wait, now - due);
      const Clock::time_point moved = Clock::now();
      finish.longest_gap = std::max(finish.longest_gap, moved - last_move);
      last_move = moved;
      MovePlayBoard(g.con, g.round, planner.moves()[next++]);
      ++finish.moves;
      PauseWhilePlanning(g, planner, finish, start);
      due = clock.Now();
    } else if (planner.status() == PlanStatus::kPlanning) {
      // Nothing to show: short pieces, so that the first move known is
      // shown soon after.
      if (clock.Now() - due >= kStillLimit) planner.Hurry();
      PlanSlice(planner, finish, start, kFullSpeedSlice);
    } else {
      break;  // at the goal (or, with a board that cannot get there, nothing done)
    }
    if (g.con.KeyWaiting() && HandleComputerKey(g.con, g.settings)) finish.stopped = true;
  }
  finish.reached_goal = IsSolved(g.round.play, g.round.goal);
  return finish;
}

void ComputerPlay(GameState& g) {
  const bool was_practice = g.settings.practice_mode;
  g.settings.practice_mode = true;
  ShowModeTitle(g.con, g.progress.field_colour, g.settings.practice_mode);
  // No number may stay in the hint colour while the computer plays.
  DrawNumbers(g.con, g.round.layout, g.round.play, kNumberColour);

  ComputerSearch search;
  BeginComputerPlay(g, search);
  RunComputerPlay(g, search);
  // Whatever the queues still hold is thrown away unplayed.
  EndSearch(search);

  g.settings.practice_mode = was_practice;
  ShowModeTitle(g.con, g.progress.field_colour, g.settings.practice_mode);
}

bool ReplayQueue(GameState& g, MoveQueue& queue) {
  bool stop = false;
  while (!queue.IsEmpty()) {
    int16_t direction = kNoDirection;
    queue.Pop(direction);
    // Not a player's move: no click, no chaos.
    MovePlayBoard(g.con, g.round, direction);
    PauseBuildingAhead(g.con, g.computer.pattern_cache.get(), g.settings.replay_delay);
    if (g.con.KeyWaiting() && HandleComputerKey(g.con, g.settings)) stop = true;
  }
  return stop;
}

bool HandleComputerKey(Console& con, RunSettings& settings) {
  switch (con.GetKey()) {
    case '+':
    case '=':
      if (settings.replay_delay >= kDelayStep)
        settings.replay_delay = static_cast<int16_t>(settings.replay_delay - kDelayStep);
      return false;
    case '-':
    case '_':
      if (settings.replay_delay <= kSlowestBeforeStep)
        settings.replay_delay = static_cast<int16_t>(settings.replay_delay + kDelayStep);
      return false;
    case kKeyEsc:
      return true;
    default:
      return false;
  }
}

}  // namespace zq
