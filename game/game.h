// Start-up, the cycle of rounds, the start screen and dialog, the player's
// commands and the end of a round.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "presentation/help.h"

namespace zq {

// The whole program on a console; returns the exit code (0 on every path of
// the game itself). A ProgramExit thrown by the console passes through.
int RunGame(Console& con);
// The same, on a game state the caller owns (tests look at it afterwards).
int RunGame(GameState& g);

// Each procedure takes the parts it works on: the whole state where it needs
// several, one part (with the console) where one is enough.

void InitGame(GameState& g);
// NoSound and Practice, in any case, from the console's command line.
void ReadCommandLine(const Console& con, RunSettings& settings);

// The 80-column start screen; in the first round (`ask`) it offers the
// instructions first. Returns with "Constructing..." on the screen.
RoundChoice StartScreen(Console& con, Progress& progress, bool ask);
void DrawStartFrame(Console& con);
RoundChoice AskLevelAndGoal(Console& con, Progress& progress);

// The command that ends a read: a move, a quit or give-up request, or a
// computer play that has run already.
enum class CommandKind { kMove, kQuit, kGiveUp, kComputerPlayed };
struct PlayerCommand {
  CommandKind kind = CommandKind::kMove;
  Direction direction = kNoDirection;  // for kMove
  // For kMove: a click further along the blank's row or column slides the
  // whole run, the same move this many times, each a player's move.
  int16_t moves = 1;
};
// Waits for one finishing command while the hint blinks; help, sound,
// practice mode, the goal view and computer play are carried out on the way.
// A left click on a number in the blank's row or column is a move; clicks
// are taken only here, on the playfield.
PlayerCommand ReadPlayerCommand(GameState& g);
// The move a click on the playfield asks for: on a number in the blank's
// row or column (its whole box, frame included), the numbers from it to the
// blank slide. A frame line between two boxes counts for the number nearer
// the blank; a corner of the blank's own box, between two moves, for none.
std::optional<PlayerCommand> CommandForClick(const BoardLayout& layout, const BoardState& play,
                                             Click click);
// The commands of a round until it is solved, given up or quit.
void CommandLoop(GameState& g);
// "<word>, are you sure ?" on the title row, while the round's hint blinks;
// true when the player answers Y. The look gives the wipe after a yes and
// the title row painted over after a no.
bool ConfirmPrompt(Console& con, RoundState& round, const PlayfieldLook& look,
                   std::string_view word);
// Help during a round: a wipe, the pages, the playfield drawn again.
void ShowHelp(GameState& g, HelpPages pages);
// The pages alone, on the 80-column start-screen frame.
void ShowHelpPages(Console& con, Progress& progress, HelpPages pages);

void EndRound(GameState& g);
// One of the first `size` praises not used yet in the run.
int PickPraise(Console& con, Progress& progress, int16_t size);
void Celebrate(GameState& g, int letter_colour, int letter_background);

}  // namespace zq
