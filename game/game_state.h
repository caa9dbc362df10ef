// All game-wide state: one instance for the program's lifetime, passed by
// reference to the procedures of game/ that need several of its parts. It
// comes in parts, each a type of its own and a member of its own: the
// settings of the run, the progress from round to round, the round in play,
// and computer play's queues and tables. Nothing below game/
// sees it: the layers under it get values (boards, a layout, colours) and
// their own state records (the hint's blink, the marquee, the search).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "core/board.h"
#include "display/playfield.h"
#include "display/title.h"
#include "presentation/marquee.h"
#include "solver/move_queue.h"
#include "solver/pattern_database.h"

namespace zq {

// The settings of the run: the command line's (NoSound, Practice) and what
// the player's keys change (F3, F4, + and - during computer play).
struct RunSettings {
  bool sound_on = true;
  bool practice_mode = false;
  int16_t replay_delay = 500;  // computer play's pause after each move, ms
};

// What carries from one round to the next.
struct Progress {
  bool first_round = true;
  bool quit_requested = false;
  int16_t last_solved_level = 0;
  uint8_t field_colour = kFirstFieldColour;  // goes round the colours, round by round
  std::string fill_string = "\xDB";
  std::array<bool, 11> praise_used{};  // 1..10
  MarqueeState marquee = SetMarquee("ZANQUILO", 350);
  int16_t help_colour = kWhite;
};

// The round in play.
struct RoundState {
  int16_t size = 0;      // N, from the level the player chose
  BoardLayout layout{};  // origin_row and origin_column, per round
  BoardState play{};
  BoardState goal{};
  // The number the hint blinks: the goal's tile at the first misplaced cell,
  // set by the command loop's solved test (and the player's move).
  int16_t hint_tile = 0;
  HintBlink hint_blink{};  // shown_hint_tile and hint_colour
  // The latest move on any board: a move on the board on the screen
  // (MovePlayBoard), the last move of a scramble, or after a search step
  // branch 2's pick. A computer play may not begin with its reverse.
  Direction last_direction = kNoDirection;
  int16_t chaos_counter = 0;
  bool gave_up = false;
  bool computer_played = false;
};

// What the level dialog asked for: the board size (the level + 2) and the
// goal pattern, 'R' or 'U'.
struct RoundChoice {
  int16_t size = 0;
  char goal_pattern = 'U';
};

// Computer play's: the two queues of its search, and the tables of its
// fewest-moves finish, made when a finish first needs them and kept for the
// rest of the run: building them takes seconds, using them again nothing.
// (Games run one after another in one process may share one.)
struct ComputerPlayState {
  explicit ComputerPlayState(Console& console) : queue_1(&console), queue_2(&console) {}
  MoveQueue queue_1;
  MoveQueue queue_2;
  std::shared_ptr<PatternCache> pattern_cache;
};

// The parts are members, not bases, so that every use names the part it
// touches (g.settings.sound_on, g.round.play) and a procedure that needs one
// part can be given that part alone.
struct GameState {
  explicit GameState(Console& console) : con(console), computer(console) {}
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  Console& con;
  RunSettings settings;
  Progress progress;
  RoundState round;
  ComputerPlayState computer;

  // Test hook: called after every pass of the command loop.
  std::function<void(const GameState&)> after_command;
};

}  // namespace zq
