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
  g.settings = RunSettings{};
  g.progress = Progress{};
  g.round = RoundState{};
}

void ReadCommandLine(const Console& con, RunSettings& settings) {
  for (int i = 1; i <= con.ArgumentCount(); ++i) {
    std::string word = con.Argument(i);
    for (char& c : word) c = static_cast<char>(Console::ToUpper(static_cast<uint8_t>(c)));
    if (word == "NOSOUND")
      settings.sound_on = false;
    else if (word == "PRACTICE")
      settings.practice_mode = true;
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
    const int16_t misplaced = FirstMisplacedCell(g.round.play, g.round.goal);
    if (misplaced == 0) return;
    g.round.hint_tile = g.round.goal.TileAt(misplaced);
    if (g.progress.quit_requested || g.round.gave_up) return;

    const PlayerCommand command = ReadPlayerCommand(g);
    g.round.computer_played = command.kind == CommandKind::kComputerPlayed;
    switch (command.kind) {
      case CommandKind::kQuit:
        g.progress.quit_requested = ConfirmPrompt(g.con, g.round, LookOf(g), "Quit");
        break;
      case CommandKind::kGiveUp:
        g.round.gave_up = ConfirmPrompt(g.con, g.round, LookOf(g), "Give up");
        break;
      case CommandKind::kComputerPlayed:
        break;  // the computer has played already
      case CommandKind::kMove:
        // A slide's moves one after another, nearest the blank first. A
        // solving move or a chaos burst drops the rest.
        for (int16_t i = 0; i < command.moves; ++i) {
          // An illegal move is ignored, without a sound.
          if (!IsLegalMove(g.round.play, command.direction)) break;
          if (MakePlayerMove(g, command.direction) != MoveOutcome::kPlayed) break;
        }
        break;
    }
    if (g.after_command) g.after_command(g);
  }
}

int RunGame(GameState& g) {
  Console& con = g.con;
  if (con.DisplayMode() == TextMode::kMonochrome) {
    con.ClearScreen();
    con.WriteText("Very sorry, Zanquilo only run on the color text mode.");
    con.NewLine();
    con.Present();
    return 0;
  }
  InitGame(g);
  ReadCommandLine(con, g.settings);
  do {
    SetUpRound(g, StartScreen(con, g.progress, g.progress.first_round));
    ShowModeTitle(con, g.progress.field_colour, g.settings.practice_mode);
    CommandLoop(g);
    EndRound(g);
  } while (!g.progress.quit_requested);
  con.WriteText("Thanks for playing Zanquilo.");
  con.NewLine();
  con.Present();
  return 0;
}

int RunGame(Console& con) {
  GameState g(con);
  // The program's own tables: those of the finish are built ahead as each
  // round begins, away from the game's thread.
  g.computer.pattern_cache = std::make_shared<PatternCache>(PatternCache::kDefaultLimit, true);
  return RunGame(g);
}

}  // namespace zq
