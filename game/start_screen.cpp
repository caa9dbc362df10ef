#include "console/colours.h"
#include "console/keys.h"
#include "console/screen_services.h"
#include "game/game.h"
#include "presentation/help.h"
#include "presentation/marquee.h"

namespace zq {

namespace {
constexpr std::string_view kVersionLine =
    " Zanquilo Version 2                                ";             // 51 characters
constexpr std::string_view kByline = "the Zanquilo developers, 2026";  // 29 characters
static_assert(kVersionLine.size() == 51);
static_assert(kByline.size() == 29);

// The 80-column key wait: the marquee moves until a key comes.
uint8_t WaitKeyWithMarquee(Console& con, MarqueeState& marquee) {
  while (!con.KeyWaiting()) MarqueeStep(con, marquee);
  return con.GetKey();
}
}  // namespace

void DrawStartFrame(Console& con) {
  con.SetForeground(kLightBlue);
  for (int i = 1; i <= 80; ++i) {
    con.MoveCursor(i, 1);
    con.WriteChar(0xCD);
    con.MoveCursor(i, 24);
    con.WriteChar(0xCD);
  }
  for (int i = 1; i <= 24; ++i) {
    con.MoveCursor(1, i);
    con.WriteChar(0xBA);
    con.MoveCursor(80, i);
    con.WriteChar(0xBA);
  }
  const struct {
    int column, row;
    uint8_t ch;
  } corners[] = {{1, 1, 0xC9}, {1, 24, 0xC8}, {80, 1, 0xBB}, {80, 24, 0xBC}};
  for (const auto& corner : corners) {
    con.MoveCursor(corner.column, corner.row);
    con.WriteChar(corner.ch);
  }
  PokeString(con, 1, 25, kVersionLine, kWhite, kBlue, 80);
  PokeString(con, 52, 25, kByline, kWhite, kBlue, 80);
}

RoundChoice StartScreen(Console& con, Progress& progress, bool ask) {
  con.SetTextMode(TextMode::k80Columns);
  con.SetForeground(kYellow);
  HideCursor(con);
  con.SetBackground(kBlack);
  con.ClearScreen();
  DrawStartFrame(con);
  MarqueeIntro(con, progress.marquee);
  uint8_t answer = 'N';
  if (ask) {
    con.SetForeground(kWhite);
    con.SetBackground(kBlack);
    WriteAt(con, 27, 10, "Do you want instructions ?");
    WriteAt(con, 18, 12, "Press Y for yes or just press anykey for no.");
    answer = Console::ToUpper(WaitKeyWithMarquee(con, progress.marquee));
  }
  if (answer == 'Y')
    ShowRules(con, progress.marquee, progress.help_colour, "Press Return to play the game.");
  return AskLevelAndGoal(con, progress);
}

RoundChoice AskLevelAndGoal(Console& con, Progress& progress) {
  RoundChoice choice;
  bool confirmed = false;
  while (!confirmed) {
    con.SetForeground(kWhite);
    ClearArea(con, 2, 1, 78, 22);
    con.MoveCursor(32, 7);
    con.WriteText("Level (");
    con.WriteNumber(progress.last_solved_level + 1, 0);
    con.WriteText("-8) ?");

    // The digits of the levels on offer: above the last one solved, up to 8.
    const int lowest = '1' + progress.last_solved_level;
    uint8_t code = 0;
    do {
      code = WaitKeyWithMarquee(con, progress.marquee);
    } while (code < lowest || code > '8');
    choice.size = static_cast<int16_t>(code - '0' + 2);  // the level + 2

    con.SetForeground(kYellow);
    con.MoveCursor(27, 9);
    con.WriteText("You have chosen level");
    con.WriteNumber(choice.size - 2, 2);

    con.SetForeground(kWhite);
    con.MoveCursor(22, 11);
    con.WriteText("Goal Pattern ([R]andom / [U]sual) ?");
    con.NewLine();
    uint8_t pattern = 0;
    do {
      pattern = Console::ToUpper(WaitKeyWithMarquee(con, progress.marquee));
    } while (pattern != 'R' && pattern != 'U' && pattern != kKeyEsc);
    if (pattern == kKeyEsc) continue;
    choice.goal_pattern = static_cast<char>(pattern);

    con.SetForeground(kYellow);
    con.MoveCursor(22, 13);
    con.WriteText("You have chosen ");
    con.WriteText(choice.goal_pattern == 'R' ? "random" : "usual");
    con.WriteText(" goal pattern.");

    con.SetForeground(kWhite);
    con.MoveCursor(27, 15);
    con.WriteText("Is everything OK (y/n)?");
    con.NewLine();
    uint8_t answer = 0;
    do {
      answer = Console::ToUpper(WaitKeyWithMarquee(con, progress.marquee));
    } while (answer != 'Y' && answer != 'N' && answer != kKeyEsc);
    confirmed = (answer == 'Y');
  }
  con.SetForeground(kYellow);
  WriteAt(con, 30, 17, "Constructing...");
  return choice;
}

}  // namespace zq
