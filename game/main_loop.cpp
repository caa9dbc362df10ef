#include <cstdlib>
#include <memory>
#include <string>

#include "display/title.h"
#include "game/game.h"
#include "game/round.h"

namespace zq {

void InitGame(GameState& g) {
  g.con.DisableBreakCheck();
  g.con.SeedRandom();
  // The start values are the parts' own; computer play's tables are kept.
  g.Settings() = RunSettings{};
  g.RunProgress() = Progress{};
  g.Round() = RoundState{};
}

void ReadCommandLine(GameState& g) {
  for (int i = 1; i <= g.con.ArgumentCount(); ++i) {
    std::string word = g.con.Argument(i);
    for (char& c : word) c = static_cast<char>(Console::ToUpper(static_cast<uint8_t>(c)));
    if (word == "NOSOUND")
      g.sound_on = false;
    else if (word == "PRACTICE")
      g.practice_mode = true;
  }
}

namespace {
// Clicks end with the round's commands: the celebration, the wipes and the
// start screen take none.
struct ClicksOffAfter {
  Console& con;
  ~ClicksOffAfter() { con.AcceptClicks(false); }
};
}  // namespace

void CommandLoop(GameState& g) {
  const ClicksOffAfter clicks{g.con};
  for (;;) {
    // The end test, solved first. On a mismatch the solved test also picks
    // the number the hint blinks while the next command is awaited: the
    // goal's tile at the first misplaced cell of the play board.
    const int16_t misplaced = FirstMisplacedCell(g.play, g.goal);
    if (misplaced == 0) return;
    g.hint_tile = g.goal.TileAt(misplaced);
    if (g.quit_requested || g.gave_up) return;

    const PlayerCommand command = ReadPlayerCommand(g);
    g.computer_played = command.kind == CommandKind::kComputerPlayed;
    switch (command.kind) {
      case CommandKind::kQuit:
        g.quit_requested = ConfirmPrompt(g, "Quit");
        break;
      case CommandKind::kGiveUp:
        g.gave_up = ConfirmPrompt(g, "Give up");
        break;
      case CommandKind::kComputerPlayed:
        break;  // the computer has played already
      case CommandKind::kMove:
        // A slide's moves one after another, nearest the blank first. A
        // solving move or a chaos burst drops the rest.
        for (int16_t i = 0; i < command.moves; ++i) {
          // An illegal move is ignored, without a sound.
          if (!IsLegalMove(g.play, command.direction)) break;
          if (MakePlayerMove(g, command.direction) != MoveOutcome::kPlayed) break;
        }
        break;
    }
    if (g.after_command) g.after_command(g);
  }
}

int RunGame(GameState& g) {
  Console& con = g.con;
  if (con.DisplayMode() == 7) {
    con.ClearScreen();
    con.WriteText("Very sorry, Zanquilo only run on the color text mode.");
    con.NewLine();
    con.Present();
    return 0;
  }
  InitGame(g);
  ReadCommandLine(g);
  do {
    SetUpRound(g, StartScreen(g, g.first_round));
    ShowModeTitle(con, g.field_colour, g.practice_mode);
    CommandLoop(g);
    EndRound(g);
  } while (!g.quit_requested);
  con.WriteText("Thanks for playing Zanquilo.");
  con.NewLine();
  con.Present();
  return 0;
}

int RunGame(Console& con) {
  GameState g(con);
  // The program's own tables: those of the finish are built ahead as each
  // round begins, away from the game's thread.
  g.pattern_cache = std::make_shared<PatternCache>(PatternCache::kDefaultLimit, true);
  return RunGame(g);
}

}  // namespace zq
