#include <cstdlib>
#include <optional>

#include "console/keys.h"
#include "console/screen_services.h"
#include "display/playfield.h"
#include "display/title.h"
#include "game/computer_play.h"
#include "game/game.h"
#include "game/round.h"
#include "presentation/help.h"
#include "presentation/wipes.h"

namespace zq {

namespace {
constexpr int kGoalColour = kLightCyan;  // the numbers of F5's goal view

PlayerCommand Move(Direction d) { return PlayerCommand{CommandKind::kMove, d}; }

// Plain keys after upper-casing; nothing for a key that does not finish the
// command.
std::optional<PlayerCommand> ActOnPlainKey(uint8_t code) {
  switch (code) {
    case kKeyEsc:
      return PlayerCommand{CommandKind::kQuit};
    case 'W':
    case 'I':
    case '8':
      return Move(kUp);
    case 'D':
    case 'L':
    case '6':
      return Move(kRight);
    case 'S':
    case 'K':
    case '2':
      return Move(kDown);
    case 'A':
    case 'J':
    case '4':
      return Move(kLeft);
    default:
      return std::nullopt;
  }
}

// Help, the goal view and computer play are phases of their own: they take
// no clicks, and the playfield takes none made meanwhile.
template <typename Phase>
void WithoutClicks(Console& con, Phase phase) {
  con.AcceptClicks(false);
  phase();
  con.AcceptClicks(true);
}

std::optional<PlayerCommand> ActOnExtendedKey(GameState& g, uint8_t scan) {
  switch (scan) {
    case kScanUp:
      return Move(kUp);
    case kScanRight:
      return Move(kRight);
    case kScanDown:
      return Move(kDown);
    case kScanLeft:
      return Move(kLeft);
    case kScanF1:
      WithoutClicks(g.con, [&] { ShowHelp(g, HelpPages::kQuickReference); });
      return std::nullopt;
    case kScanF2:
      WithoutClicks(g.con, [&] { ShowHelp(g, HelpPages::kRules); });
      return std::nullopt;
    case kScanF3:
      g.settings.sound_on = !g.settings.sound_on;
      return std::nullopt;
    case kScanF4:
      g.settings.practice_mode = !g.settings.practice_mode;
      ShowModeTitle(g.con, g.progress.field_colour, g.settings.practice_mode);
      return std::nullopt;
    case kScanF5:
      WithoutClicks(
          g.con, [&] { ShowGoal(g.con, g.round.layout, g.round.goal, g.round.play, kGoalColour); });
      return std::nullopt;
    case kScanF6:
      WithoutClicks(g.con, [&] { ComputerPlay(g); });
      return PlayerCommand{CommandKind::kComputerPlayed};
    case kScanF9:
      return PlayerCommand{CommandKind::kGiveUp};
    case kScanF10:
      return PlayerCommand{CommandKind::kQuit};
    default:
      return std::nullopt;
  }
}
}  // namespace

std::optional<PlayerCommand> CommandForClick(const BoardLayout& layout, const BoardState& play,
                                             Click click) {
  const int16_t n = play.size;
  const int blank_row = CellRow(n, play.blank);
  const int blank_column = CellColumn(n, play.blank);
  int16_t target = 0;
  int distance = 0;
  bool tie = false;
  for (int16_t cell = 1; cell <= play.Area(); ++cell) {
    if (cell == play.blank || !InTileBox(layout, cell, click.column, click.row)) continue;
    const int row = CellRow(n, cell);
    const int column = CellColumn(n, cell);
    if (row != blank_row && column != blank_column) continue;
    const int d = std::abs(row - blank_row) + std::abs(column - blank_column);
    if (target == 0 || d < distance) {
      target = cell;
      distance = d;
      tie = false;
    } else if (d == distance) {
      tie = true;
    }
  }
  if (target == 0 || tie) return std::nullopt;
  // The numbers travel towards the blank.
  Direction direction = kNoDirection;
  if (CellRow(n, target) == blank_row)
    direction = CellColumn(n, target) < blank_column ? kRight : kLeft;
  else
    direction = CellRow(n, target) < blank_row ? kDown : kUp;
  return PlayerCommand{CommandKind::kMove, direction, static_cast<int16_t>(distance)};
}

PlayerCommand ReadPlayerCommand(GameState& g) {
  // On the playfield a press on a number is a move.
  g.con.AcceptClicks(true);
  for (;;) {
    if (const std::optional<Click> click = g.con.TakeClick()) {
      if (const std::optional<PlayerCommand> command =
              CommandForClick(g.round.layout, g.round.play, *click))
        return *command;
      continue;
    }
    if (!g.con.KeyWaiting()) {
      BlinkHint(g.con, g.round.layout, g.round.play, g.round.hint_tile, g.round.hint_blink);
      continue;
    }
    const uint8_t code = g.con.GetKey();
    const std::optional<PlayerCommand> command = code == kExtendedKey
                                                     ? ActOnExtendedKey(g, g.con.GetKey())
                                                     : ActOnPlainKey(Console::ToUpper(code));
    if (command) return *command;
  }
}

bool ConfirmPrompt(Console& con, RoundState& round, const PlayfieldLook& look,
                   std::string_view word) {
  con.AcceptClicks(false);  // only a key answers
  con.SetForeground(kNumberColour);
  con.SetBackground(kBoardColour);
  std::string question(word);
  question += ", are you sure ?";
  WriteAt(con, (40 - static_cast<int>(question.size())) / 2, 1, question);
  do {
    BlinkHint(con, round.layout, round.play, round.hint_tile, round.hint_blink);
  } while (!con.KeyWaiting());
  const uint8_t answer = Console::ToUpper(con.GetKey());
  if (answer == 'Y') {
    Wipe(con, look.fill, kBlack, WipeKind::kRandom, look.sound);
    return true;
  }
  // Declined: the title row is painted over and the mode title not written
  // again; the colours are left as the hint and the numbers want them.
  con.SetForeground(look.field_colour);
  con.SetBackground(kBlack);
  for (int i = 1; i <= 40; ++i) WriteAt(con, i, 1, look.fill);
  con.SetForeground(kNumberColour);
  con.SetBackground(kBoardColour);
  return false;
}

void ShowHelpPages(Console& con, Progress& progress, HelpPages pages) {
  con.SetTextMode(TextMode::k80Columns);
  con.SetBackground(kBlack);
  HideCursor(con);
  DrawStartFrame(con);
  if (pages == HelpPages::kRules)
    ShowRules(con, progress.marquee, progress.help_colour, "Press Return to resume the game.");
  else
    ShowQuickReference(con, progress.marquee, progress.help_colour);
}

void ShowHelp(GameState& g, HelpPages pages) {
  Console& con = g.con;
  const PlayfieldLook look = LookOf(g);
  const WipeKind kind = RandomWipeKind(con);
  Wipe(con, look.fill, kBlack, kind, look.sound);
  ShowHelpPages(con, g.progress, pages);
  con.SetTextMode(TextMode::k40Columns);
  DrawPlayfield(con, g.round.layout, g.round.play, look, kind);
}

}  // namespace zq
