// The mouse on the playfield: a press on a number beside the blank is its
// move, one further along the blank's row or column slides the run; presses
// elsewhere, and in every other phase, change nothing.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "display/playfield.h"
#include "game/round.h"
#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

// Where a board cell's number stands on the screen.
Click On(const BoardLayout& layout, int16_t cell) {
  return Click{ScreenColumn(layout, cell), ScreenRow(layout, cell)};
}

TEST(CommandForClick, TheWholeBoxOfANumberInTheBlanksRowOrColumnCounts) {
  // 4 x 4 with the blank in cell 6 (row 2, column 2, its number at (18, 12)):
  // numbers at columns 15 18 21 24 and rows 10 12 14 16, each box from one
  // column left to two right and from one row above to one below.
  const BoardLayout layout = ComputeBoardOrigin(4);
  const BoardState play = BoardAfter(4, {kDown, kDown, kRight, kRight});
  ASSERT_EQ(play.blank, 6);
  const struct {
    int column, row;
    std::optional<Direction> direction;
    int16_t moves;
  } cases[] = {
      {21, 12, kLeft, 1},         // the 7's number, right of the blank
      {22, 12, kLeft, 1},         // its second column
      {24, 12, kLeft, 2},         // the 8: the 7 and the 8 slide
      {26, 12, kLeft, 2},         // the board's right edge, the 8's frame
      {15, 12, kRight, 1},        // left of the blank
      {14, 12, kRight, 1},        // the board's left edge
      {18, 10, kDown, 1},         // above
      {18, 9, kDown, 1},          // the top edge of the board, above it
      {18, 14, kUp, 1},           // below
      {18, 16, kUp, 2},           // two below
      {19, 17, kUp, 2},           // the bottom edge of the board
      {20, 12, kLeft, 1},         // the line between the blank and the 7
      {23, 12, kLeft, 1},         // between the 7 and the 8: the nearer
      {23, 11, kLeft, 1},         // a corner of the 7's box and three others
      {14, 13, kRight, 1},        // the line under the 5, over the 9
      {18, 12, std::nullopt, 0},  // the blank
      {19, 13, kUp, 1},           // the line between the blank and the 10
      {20, 11, std::nullopt, 0},  // the blank's corner: between two moves
      {17, 11, std::nullopt, 0},  // its other corners
      {20, 13, std::nullopt, 0}, {17, 13, std::nullopt, 0},
      {21, 10, std::nullopt, 0},                            // the 3: neither its row nor its column
      {24, 16, std::nullopt, 0},                            // the last cell, diagonal
      {13, 12, std::nullopt, 0},                            // the field beside the board
      {18, 18, std::nullopt, 0},                            // the shadow
      {27, 12, std::nullopt, 0}, {18, 1, std::nullopt, 0},  // the title row
      {18, 25, std::nullopt, 0}, {0, 0, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const std::optional<PlayerCommand> command =
        CommandForClick(layout, play, Click{c.column, c.row});
    ASSERT_EQ(command.has_value(), c.direction.has_value()) << c.column << "," << c.row;
    if (!command) continue;
    EXPECT_EQ(command->kind, CommandKind::kMove);
    EXPECT_EQ(command->direction, *c.direction) << c.column << "," << c.row;
    EXPECT_EQ(command->moves, c.moves) << c.column << "," << c.row;
  }
}

TEST(CommandForClick, FromACornerTheWholeRowAndColumnAndEveryBoardSize) {
  for (int16_t n = kSmallestBoard; n <= kLargestBoard; ++n) {
    const BoardLayout layout = ComputeBoardOrigin(n);
    const BoardState play = testing::UsualBoard(n);  // the blank in the last cell
    const auto far_left = static_cast<int16_t>(n * n - n + 1);
    const std::optional<PlayerCommand> row = CommandForClick(layout, play, On(layout, far_left));
    ASSERT_TRUE(row.has_value()) << n;
    EXPECT_EQ(row->direction, kRight);
    EXPECT_EQ(row->moves, n - 1);
    const std::optional<PlayerCommand> column = CommandForClick(layout, play, On(layout, n));
    ASSERT_TRUE(column.has_value()) << n;
    EXPECT_EQ(column->direction, kDown);
    EXPECT_EQ(column->moves, n - 1);
    EXPECT_FALSE(CommandForClick(layout, play, On(layout, 1)).has_value()) << n;
  }
}

// What a command left behind, for comparing a click with its keys.
struct Snapshot {
  std::array<int16_t, kBoardCapacity + 1> cells{};
  int16_t chaos_counter = 0;
  int16_t hint_tile = 0;
  Direction last_direction = 0;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Of(const GameState& g) {
  return Snapshot{g.round.play.cells, g.round.chaos_counter, g.round.hint_tile,
                  g.round.last_direction};
}

// The round's commands (the command loop, sound on) on a board set by hand,
// every frame and tone kept.
struct Round {
  Round(int16_t n, const BoardState& start, int16_t chaos_counter) {
    h.Init();
    h.SetUpBoard(n);
    h.g.round.play = start;
    h.g.round.chaos_counter = chaos_counter;
    DrawNumbers(h.con, h.g.round.layout, h.g.round.play, 14);
    h.backend.RecordFrames(true);
    start_ = h.backend.Now();
    tones_before_ = h.backend.SpeakerEvents().size();
    h.g.after_command = [this](const GameState& gs) { after.push_back(Of(gs)); };
  }
  // Runs the command loop until the round ends (true) or the script is used up.
  bool Play() {
    try {
      CommandLoop(h.g);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  // The speaker since the board was set, times from then.
  std::vector<SpeakerEvent> Tones() const {
    std::vector<SpeakerEvent> tones;
    const auto& all = h.backend.SpeakerEvents();
    for (size_t i = tones_before_; i < all.size(); ++i)
      tones.push_back(SpeakerEvent{all[i].at - start_, all[i].frequency});
    return tones;
  }
  int Clicks() const {
    int count = 0;
    for (const SpeakerEvent& e : Tones()) count += e.frequency == 125 ? 1 : 0;
    return count;
  }
  // The cells the blank was seen in, in order, one entry per change.
  std::vector<int16_t> BlankSeen() const {
    std::vector<int16_t> seen;
    for (const Frame& f : h.backend.Frames()) {
      if (f.at < start_ || f.screen.Width() != 40) continue;
      for (int16_t cell = 1; cell <= h.g.round.play.Area(); ++cell) {
        const Cell& c =
            f.screen.At(ScreenColumn(h.g.round.layout, cell), ScreenRow(h.g.round.layout, cell));
        if (c.ch == 0xDB && (seen.empty() || seen.back() != cell)) seen.push_back(cell);
      }
    }
    return seen;
  }
  ScriptedBackend& Script() { return h.backend; }
  Millis At(Millis later) const { return start_ + later; }

  Harness h;
  std::vector<Snapshot> after;  // after each command
  Millis start_ = 0;
  size_t tones_before_ = 0;
};

struct BesideCase {
  const char* name;
  std::vector<Direction> set_up;  // from the usual formation
  int16_t chaos_counter;
  int16_t clicked;  // the cell pressed
  uint8_t key;      // the key of the same move
  bool solves;
};

class ClickBesideTheBlank : public ::testing::TestWithParam<BesideCase> {};

TEST_P(ClickBesideTheBlank, PlaysAsItsKeyDoes) {
  const BesideCase& c = GetParam();
  BoardState start = testing::UsualBoard(3);
  for (Direction d : c.set_up) ApplyMove(start, d);
  Round by_key(3, start, c.chaos_counter);
  by_key.Script().KeyAt(by_key.At(100), KeyEvent{false, c.key});
  Round by_click(3, start, c.chaos_counter);
  by_click.Script().ClickAt(by_click.At(100), On(by_click.h.g.round.layout, c.clicked));

  EXPECT_EQ(by_key.Play(), c.solves);
  EXPECT_EQ(by_click.Play(), c.solves);
  ASSERT_EQ(by_key.after.size(), 1u);
  ASSERT_EQ(by_click.after, by_key.after);
  EXPECT_NE(by_click.after[0].cells, start.cells);  // the move was made
  EXPECT_EQ(by_click.Tones(), by_key.Tones());      // the click tone, and when
  EXPECT_EQ(by_click.Clicks(), 1);
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(by_click.h.Screen().RowText(r), by_key.h.Screen().RowText(r)) << r;
  EXPECT_EQ(by_click.Script().ClicksLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickBesideTheBlank,
                         ::testing::Values(
                             // The blank in the middle: the number below moves up.
                             BesideCase{"Move", {kDown, kRight}, 0, 8, 'w', false},
                             // One move from the goal: the solving move ends the round.
                             BesideCase{"Solves", {kRight}, 0, 9, 'a', true},
                             // The thirteenth counted move: a burst of chaos follows.
                             BesideCase{"ChaosBurst", {kDown, kRight}, 12, 4, 'd', false}),
                         [](const auto& p) { return std::string(p.param.name); });

// 4 x 4, the blank at the start of row 3; the 12 at its end.
const BoardState kRunOfThree = BoardAfter(4, {kDown, kRight, kRight, kRight});

TEST(ClickSlide, ThreeMovesNearestFirstEachAPlayersMove) {
  ASSERT_EQ(kRunOfThree.blank, 9);
  Round by_keys(4, kRunOfThree, 0);
  by_keys.Script().KeyAt(by_keys.At(100), KeyEvent{false, 'a'}).Key('a', 200).Key('a', 200);
  Round by_click(4, kRunOfThree, 0);
  by_click.Script().ClickAt(by_click.At(100), On(by_click.h.g.round.layout, 12));

  EXPECT_FALSE(by_keys.Play());
  EXPECT_FALSE(by_click.Play());
  ASSERT_EQ(by_keys.after.size(), 3u);
  ASSERT_EQ(by_click.after.size(), 1u);  // one command
  EXPECT_EQ(by_click.after[0], by_keys.after[2]);
  EXPECT_EQ(by_click.after[0].chaos_counter, 3);  // three counted moves
  EXPECT_EQ(by_click.Clicks(), 3);
  // Each move on view in turn, behind its click tone.
  EXPECT_EQ(by_click.BlankSeen(), (std::vector<int16_t>{9, 10, 11, 12}));
  const std::vector<SpeakerEvent> tones = by_click.Tones();
  std::vector<SpeakerEvent> clicks;
  for (size_t i = 0; i + 1 < tones.size(); ++i)
    if (tones[i].frequency == 125) clicks.push_back(tones[i]), clicks.push_back(tones[i + 1]);
  ASSERT_EQ(clicks.size(), 6u);
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(clicks[i + 1].frequency, 0);
    EXPECT_EQ(clicks[i + 1].at - clicks[i].at, 60);
  }
}

TEST(ClickSlide, AChaosBurstDropsTheRest) {
  // Sixteen counted moves are allowed on 4 x 4: the slide's second move is
  // the seventeenth and sets off the burst.
  Round by_keys(4, kRunOfThree, 15);
  by_keys.Script().KeyAt(by_keys.At(100), KeyEvent{false, 'a'}).Key('a', 200).Key('a', 200);
  Round by_click(4, kRunOfThree, 15);
  by_click.Script().ClickAt(by_click.At(100), On(by_click.h.g.round.layout, 12));

  EXPECT_FALSE(by_keys.Play());
  EXPECT_FALSE(by_click.Play());
  ASSERT_EQ(by_keys.after.size(), 3u);
  ASSERT_EQ(by_click.after.size(), 1u);
  // Where the second key left the board: the burst, and no third move.
  EXPECT_EQ(by_click.after[0], by_keys.after[1]);
  EXPECT_EQ(by_click.after[0].chaos_counter, 1);
  EXPECT_EQ(by_click.Clicks(), 2);
}

TEST(ClickSlide, AMoveThatSolvesTheBoardEndsTheSlideAndTheRound) {
  Round round(4, kRunOfThree, 0);
  // A goal with its blank in cell 10: the slide's first move reaches it.
  round.h.g.round.goal = BoardAfter(4, {kDown, kRight, kRight});
  round.Script().ClickAt(round.At(100), On(round.h.g.round.layout, 12));
  EXPECT_TRUE(round.Play());
  EXPECT_TRUE(IsSolved(round.h.g.round.play, round.h.g.round.goal));
  EXPECT_EQ(round.h.g.round.play.blank, 10);
  EXPECT_EQ(round.h.g.round.chaos_counter, 0);  // a solving move is not counted
  EXPECT_EQ(round.Clicks(), 1);
}

TEST(ClickOnThePlayfield, PressesOffTheRunsDoNothing) {
  const BoardState start = BoardAfter(4, {kDown, kDown, kRight, kRight});  // blank in cell 6
  Round round(4, start, 0);
  const BoardLayout& layout = round.h.g.round.layout;
  round.Script()
      .ClickAt(round.At(100), On(layout, 6))  // the blank
      .Click(20, 11, 100)                     // a corner of the blank's box
      .ClickAt(round.At(300), On(layout, 3))  // diagonal to the blank
      .ClickAt(round.At(400), On(layout, 16))
      .Click(5, 5, 100)    // the field
      .Click(27, 12, 100)  // the shadow
      .Click(18, 1, 100);  // the title row
  const int16_t colour = round.h.g.round.hint_blink.hint_colour;
  EXPECT_FALSE(round.Play());
  EXPECT_TRUE(round.after.empty());  // no command
  EXPECT_EQ(round.h.g.round.play.cells, start.cells);
  EXPECT_EQ(round.Clicks(), 0);
  EXPECT_EQ(round.Script().ClicksLeft(), 0u);                 // all were taken
  EXPECT_NE(round.h.g.round.hint_blink.hint_colour, colour);  // the hint blinked on
}

// A whole game, sound on, through every phase but play: the start screen
// (intro, instructions question, dialog), the round's wipe, the help pages,
// the goal view, computer play, the quit question declined, a solved board's
// celebration and wipe, the next start screen and round, and the quit
// question confirmed. With `clicks`, every number of the 3 x 3 and 4 x 4
// boards is pressed in each of those phases.
struct PhasedGame {
  explicit PhasedGame(bool clicks) {
    ScriptedBackend& b = h.backend;
    b.RecordFrames(true);
    AnswerFirstStart(b, '1');
    b.Extended(kScanF1, 4000).Key(kKeyReturn, 2000);  // help
    b.Extended(kScanF5, 3000).Key('x', 1000);         // the goal view
    b.Extended(kScanF6, 1000).Key(kKeyEsc, 1000);     // computer play
    b.Key(kKeyEsc, 1000).Key('n', 1000);              // the quit question, declined
    b.Key('j', 1000);                                 // solves (see below)
    b.Key('2', 15'000).Key('u', 100).Key('y', 100);   // the next round
    b.Key(kKeyEsc, 4000).Key('y', 1000);              // quit
    if (clicks) {
      for (const Phase& phase : kPhases) {
        for (int16_t n = 3; n <= 4; ++n) {
          const BoardLayout layout = ComputeBoardOrigin(n);
          for (int16_t cell = 1; cell <= n * n; ++cell) b.ClickAt(phase.at, On(layout, cell));
        }
      }
    }
    // After the declined question the board is set one Left from the goal.
    h.g.after_command = [this](const GameState& gs) {
      if (++commands != 2) return;
      auto& state = const_cast<GameState&>(gs);
      state.round.play = state.round.goal;
      ApplyMove(state.round.play, kRight);
      DrawNumbers(state.con, state.round.layout, state.round.play, 14);
    };
    code = h.Run();
  }

  struct Phase {
    const char* name;
    Millis at;
  };
  static constexpr Phase kPhases[] = {
      {"intro", 1000},
      {"instructions question", 3550},
      {"level question", 3650},
      {"goal question", 3750},
      {"confirmation", 3850},
      {"round wipe", 4200},
      {"help wipe", 8300},
      {"help page", 9000},
      {"wipe back", 10'000},
      {"goal view", 13'400},
      {"computer play", 15'400},
      {"quit question", 17'400},
      {"celebration", 20'000},
      {"celebration wipe", 23'000},
      {"next intro", 25'000},
      {"next level question", 33'000},
      {"next quit question", 38'500},
      {"quit wipe", 39'400},
  };

  Harness h;
  int commands = 0;
  std::optional<int> code;
};

// A wipe under way on the playfield: part of it painted with the fill in
// `colour` on black, part still as it was: black over a playfield, the field
// colour over a fresh screen (blank on black).
bool MidWipe(const TextScreen& s, uint8_t colour, bool over_blank) {
  int painted = 0;
  int left = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= s.Width(); ++column) {
      const Cell& c = s.At(column, row);
      if (c.ch == 0xDB && c.attr == colour)
        ++painted;
      else if (!over_blank || (c.ch == ' ' && c.attr < 16))
        ++left;
    }
  }
  return s.Width() == 40 && painted > 0 && left > 0;
}

bool SameScreen(const TextScreen& a, const TextScreen& b) {
  if (a.Width() != b.Width()) return false;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= a.Width(); ++column)
      if (!(a.At(column, row) == b.At(column, row))) return false;
  return true;
}

TEST(ClicksInOtherPhases, ChangeNothingAndAreNeverKeys) {
  const PhasedGame quiet(false);
  const PhasedGame clicked(true);
  const ScriptedBackend& b = clicked.h.backend;

  // Each press lands in the phase it is meant for.
  auto shown = [&](Millis t) { return *b.ScreenAt(t); };
  auto row_has = [&](Millis t, int row, const char* text) {
    return shown(t).RowText(row).find(text) != std::string::npos;
  };
  EXPECT_TRUE(shown(1000).Width() == 80 && !row_has(1000, 12, "Press Y"));
  EXPECT_TRUE(row_has(3550, 12, "Press Y"));
  for (Millis t : {3650, 3750, 3850, 33'000}) EXPECT_TRUE(row_has(t, 7, "Level (")) << t;
  for (Millis t : {4200, 10'000}) EXPECT_TRUE(MidWipe(shown(t), 9, true)) << t;
  for (Millis t : {8300, 23'000, 39'400}) EXPECT_TRUE(MidWipe(shown(t), 0, false)) << t;
  EXPECT_TRUE(row_has(9000, 2, "Quick Reference"));
  EXPECT_EQ(shown(13'400).At(18, 10).attr, 11 + 16);  // the goal's colour
  EXPECT_TRUE(row_has(15'400, 1, "Practice Mode"));
  EXPECT_TRUE(row_has(17'400, 1, "Quit, are you sure ?"));
  EXPECT_TRUE(row_has(20'000, 2, "You"));
  EXPECT_TRUE(shown(25'000).Width() == 80 && !row_has(25'000, 7, "Level ("));
  EXPECT_TRUE(row_has(38'500, 1, "Quit, are you sure ?"));

  // The game ran exactly as without them: no move, no key, no answer.
  ASSERT_TRUE(quiet.code.has_value());
  EXPECT_EQ(clicked.code, quiet.code);
  EXPECT_EQ(clicked.h.g.progress.last_solved_level, 1);
  EXPECT_EQ(clicked.commands, quiet.commands);
  EXPECT_EQ(b.KeysLeft(), 0u);
  // All thrown away, but the last phase's: the game ends without reading again.
  EXPECT_EQ(b.ClicksLeft(), 9u + 16u);
  EXPECT_EQ(b.SpeakerEvents(), quiet.h.backend.SpeakerEvents());
  const std::vector<Frame>& frames = b.Frames();
  const std::vector<Frame>& expected = quiet.h.backend.Frames();
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].at, expected[i].at) << i;
    ASSERT_TRUE(SameScreen(frames[i].screen, expected[i].screen)) << "frame at " << frames[i].at;
  }
}

}  // namespace
}  // namespace zq
