#include <array>
#include <string_view>

#include "console/colours.h"
#include "console/screen_services.h"
#include "display/title.h"
#include "game/game.h"
#include "presentation/wipes.h"

namespace zq {

namespace {
constexpr std::array<std::string_view, 11> kPraise = {
    "",
    "Well done !",
    "You deserve a kiss",
    "Good Job !",
    "Wow...",
    "Give yourself a cheer",
    "Is someone helping you ?",
    "This is 2 good 2 b true",
    "Did you play this a lot ?",
    "Way to go !",
    "We got a winner !",
};

// The letters travel left from here; the fill trails 8 columns behind.
constexpr int kEntryColumn = 40;
constexpr int kTrailStart = 40 - 8;
}  // namespace

int PickPraise(Console& con, Progress& progress, int16_t size) {
  int i = 0;
  do {
    i = con.RandomBelow(size) + 1;
  } while (progress.praise_used[static_cast<size_t>(i)]);
  progress.praise_used[static_cast<size_t>(i)] = true;
  return i;
}

void Celebrate(GameState& g, int letter_colour, int letter_background) {
  Console& con = g.con;
  ClearTitleBar(con, g.progress.field_colour);
  con.SetBackground(letter_background);
  const std::string_view text =
      kPraise[static_cast<size_t>(PickPraise(con, g.progress, g.round.size))];
  const int first_column = (40 - static_cast<int>(text.size())) / 2 + 1;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const int t = first_column + static_cast<int>(pos);
    int letter_column = kEntryColumn;
    int fill_column = kEntryColumn;
    bool finished = false;
    while (!finished) {
      if (t <= letter_column) {
        con.SetForeground(letter_colour);
        con.MoveCursor(letter_column, 2);
        con.WriteChar(static_cast<uint8_t>(text[pos]));
        --letter_column;
        if (g.settings.sound_on) Tone(con, letter_column * 200, 5);
      }
      if (t + 1 <= fill_column && letter_column < kTrailStart) {
        con.SetForeground(g.progress.field_colour);
        con.MoveCursor(fill_column, 2);
        con.WriteText(g.progress.fill_string);
        --fill_column;
      } else if (fill_column == t) {
        finished = true;
      }
      if (!g.settings.sound_on) con.Pause(5);
    }
  }
  con.Pause(2000);
}

void EndRound(GameState& g) {
  Console& con = g.con;
  const WipeKind kind = RandomWipeKind(con);
  if (IsSolved(g.round.play, g.round.goal)) {
    Celebrate(g, kWhite, kBlue);
    Wipe(con, g.progress.fill_string, kBlack, kind, g.settings.sound_on);
    g.progress.last_solved_level = static_cast<int16_t>(g.round.size - 2);
    if (g.round.size == 10) g.progress.quit_requested = true;
  }
  con.SetTextMode(TextMode::k80Columns);
  con.SetForeground(kLightGrey);
  con.ClearScreen();
  g.progress.first_round = false;
  if (!g.round.gave_up) {
    ++g.progress.field_colour;
    // White and light grey are left out: brown after yellow, dark grey after brown.
    if (g.progress.field_colour == kWhite)
      g.progress.field_colour = kBrown;
    else if (g.progress.field_colour == kLightGrey)
      g.progress.field_colour = kDarkGrey;
  }
}

}  // namespace zq
