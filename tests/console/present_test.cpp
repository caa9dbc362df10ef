// Presents coalesced while the computer plays at full speed (F6, then +
// until no pause is left between its moves) on the scripted console: every
// pause a player sees and every wait for a key shows the screen the game
// drew, the board after the last move is what stays on the screen, and no
// more frames go out than a display can show.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "display/playfield.h"
#include "support/harness.h"

namespace zq {
namespace {

using testing::AnswerFirstStart;
using testing::Harness;

TEST(CoalescedPresents, ComputerPlayAtFullSpeedShowsEveryFrameAPlayerSees) {
  for (char level : {'6', '8'}) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    Harness h({"nosound"}, 3);
    h.backend.RecordFrames(true);
    h.backend.WatchScreen(&h.con.Screen());
    AnswerFirstStart(h.backend, level);
    h.backend.Extended(kScanF6, 4000);
    for (int i = 0; i < 5; ++i) h.backend.Key('+', 1);
    const Millis full_speed_from = h.backend.Now() + 3600 + 300 + 4000 + 5;
    constexpr Millis kPlayed = 3000;
    // The computer may finish the board before Esc (it completes any board
    // the search cannot); the round then goes on to its celebration and the
    // next level question, which Esc and Y leave alone, and the break ends
    // the game there.
    h.backend.Key(kKeyEsc, kPlayed);
    h.backend.Key(kKeyEsc, 1000).Key('Y', 300);
    h.backend.BreakAt(full_speed_from + kPlayed + 1350);

    int moves = 0;
    BoardState played;
    Millis played_until = 0;
    h.g.after_command = [&](const GameState& gs) {
      if (!gs.round.computer_played) return;
      played = gs.round.play;
      played_until = h.backend.Now();
    };
    std::optional<int> code;
    try {
      code = h.Run();
    } catch (const ProgramExit& exit) {
      code = exit.code;  // the break
    }
    ASSERT_TRUE(code.has_value()) << "the game did not end";
    EXPECT_TRUE(*code == 0 || *code == 255) << *code;
    ASSERT_GT(played_until, full_speed_from);

    // Every wait of 10 ms or more, and every wait for a key, showed the
    // screen as the game had drawn it.
    EXPECT_TRUE(h.backend.StaleWaits().empty())
        << h.backend.StaleWaits().size() << " stale waits, the first at "
        << h.backend.StaleWaits().front();

    // While the computer played at full speed: the board kept changing, in
    // at most one frame per refresh.
    int frames = 0;
    std::string last_board;
    for (const Frame& f : h.backend.Frames()) {
      if (f.at < full_speed_from || f.at >= std::min(full_speed_from + kPlayed, played_until) - 1)
        continue;
      ++frames;
      std::string board;
      for (int row = 3; row <= 23; ++row) board += f.screen.RowText(row);
      if (board != last_board) ++moves;
      last_board = board;
    }
    // (The computer may finish the board within a few refreshes: caught in
    // its cycle early, its finish goes by at once on the scripted clock.)
    EXPECT_GT(moves, played_until < full_speed_from + kPlayed ? 2 : 5);
    EXPECT_GE(2 * moves, frames);
    EXPECT_LE(frames, kPlayed / Console::kRefreshInterval + 1);

    // The board after the computer's last move is the one left on view.
    const Frame* after = nullptr;
    for (const Frame& f : h.backend.Frames())
      if (f.at >= played_until && f.screen.Width() == 40) {
        after = &f;
        break;
      }
    ASSERT_NE(after, nullptr);
    h.g.round.play = played;
    for (int16_t cell = 1; cell <= h.g.round.size * h.g.round.size; ++cell) {
      const int16_t tile = played.cells[static_cast<size_t>(cell)];
      const std::string shown = testing::ShownAt(after->screen, h.g.round.layout, cell);
      const std::string want = tile == h.g.round.size * h.g.round.size
                                   ? "\xDB\xDB"  // the blank cell, filled in
                                   : (tile < 10 ? " " : "") + std::to_string(tile);
      EXPECT_EQ(shown, want) << "cell " << cell;
    }
  }
}

}  // namespace
}  // namespace zq
