// Start-up, the cycle of rounds, the start screen and dialog, the player's
// commands and the end of a round.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"

namespace zq {

// The whole program on a console; returns the exit code (0 on every path of
// the game itself). A ProgramExit thrown by the console passes through.
int RunGame(Console& con);
// The same, on a game state the caller owns (tests look at it afterwards).
int RunGame(GameState& g);
// A front end's whole program on its back end: the command-line words
// (argv[1..]), ZANQUILO_SEED for a repeatable run, the game, and the back
// end's Finish with the exit code, whichever way the game ended.
int RunProgram(Backend& backend, std::vector<std::string> arguments);

void InitGame(GameState& g);
void ReadCommandLine(GameState& g);

void StartScreen(GameState& g, int16_t& size, char& goal_pattern, bool ask);
void DrawStartFrame(GameState& g);
void AskLevelAndGoal(GameState& g, int16_t& size, char& goal_pattern);

void ReadPlayerCommand(GameState& g, Direction& direction);
void ConfirmPrompt(GameState& g, bool& flag, std::string_view word);
void ShowHelp(GameState& g, int16_t which);

void EndRound(GameState& g);
int PickPraise(GameState& g);
void Celebrate(GameState& g, int letter_colour, int letter_background);

}  // namespace zq
