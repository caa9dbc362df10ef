// Computer play (F6): the two-branch search of solver/ run against the
// real board. The search decides; this plays the moves it commits on the
// screen at the pace of replay_delay, reads the keys of computer play, and
// writes what the game relies on afterwards (the last direction). When the
// search is caught in a cycle it can never leave, the complete method of
// solver/ finishes the board from where it stands, shown the same way.
#pragma once

#include <chrono>
#include <cstdint>

#include "game/game_state.h"
#include "solver/two_branch_search.h"

namespace zq {

// Until the goal is reached or Esc is pressed; practice mode (and its
// title) for the duration.
void ComputerPlay(GameState& g);

// When a round is set up: the tables a finish towards `goal` would read are
// built ahead, where the game's table cache builds ahead (the programs'
// own), so that the first F6 of the run finds them.
void PrepareComputerPlay(ComputerPlayState& computer, const BoardState& goal);

// What a finish did. The figures are not used by the game; they let a
// caller measure it.
struct ComputerFinish {
  bool reached_goal = false;
  bool stopped = false;                                 // by Esc
  int64_t moves = 0;                                    // played on the real board
  int64_t slices = 0;                                   // pieces of planning
  std::chrono::steady_clock::duration planning{};       // all pieces together
  std::chrono::steady_clock::duration longest_slice{};  // the longest piece
  // From the start of the finish to the first move known (zero when there
  // was none to make).
  std::chrono::steady_clock::duration first_move{};
  int64_t first_move_slices = 0;  // the pieces of planning until then
  // The longest a move came after it was due (after the pause of the one
  // before, or the start), in the console's milliseconds, and the longest
  // time between two moves (the first: from the start) by the steady clock.
  int64_t longest_wait = 0;
  std::chrono::steady_clock::duration longest_gap{};
};

// The parts ComputerPlay is made of, for callers that run the search without
// the screen work around it. BeginComputerPlay sets the search up from the
// real board; ComputerPlayStep runs one pass of the loop: a goal test and its
// replay, or a search step with the replay of a commit and a key check
// (nothing once a cycle is found); RunComputerSearch steps until play is to
// stop or the search is caught in a cycle; RunComputerPlay does that and
// then, caught in a cycle and not stopped, finishes the board
// (FinishComputerPlay), telling `finish` how, when given one.
void BeginComputerPlay(GameState& g, ComputerSearch& search);
void ComputerPlayStep(GameState& g, ComputerSearch& search);
void RunComputerSearch(GameState& g, ComputerSearch& search);
void RunComputerPlay(GameState& g, ComputerSearch& search, ComputerFinish* finish = nullptr);

// Plays the real board to the goal by the complete method, planned in short
// pieces while the moves already known are played, each move followed by
// replay_delay and a key check as in a replay. Ends at the goal or after
// the move during which Esc was pressed.
ComputerFinish FinishComputerPlay(GameState& g);

// Plays every move of the queue on the real board, each followed by
// replay_delay and a key check, and leaves it empty. True when Esc was read.
bool ReplayQueue(GameState& g, MoveQueue& queue);
// Reads one key code: + = faster, - _ slower, Esc true (stop), others
// nothing.
bool HandleComputerKey(Console& con, RunSettings& settings);

}  // namespace zq
