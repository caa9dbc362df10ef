#include "backends/web/screen_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "console/colours.h"
#include "console/keys.h"
#include "core/board.h"
#include "game/game.h"
#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

// A game on the scripted console with its keys kept, so that the frames can
// be replayed to the announcer with what the player pressed between them.
struct Game {
  explicit Game(std::vector<std::string> args = {}, uint64_t seed = 7) : h(std::move(args), seed) {
    h.backend.RecordFrames(true);
  }
  Game& Press(KeyEvent key, Millis after = 100) {
    at += after;
    h.backend.KeyAt(at, key);
    keys.emplace_back(at, key);
    return *this;
  }
  Game& Plain(char c, Millis after = 100) {
    return Press(PlainKey(static_cast<uint8_t>(c)), after);
  }
  Game& Scan(uint8_t scan, Millis after = 100) { return Press(ScanKey(scan), after); }
  // No instructions, the level, the usual goal, confirmed; then the board.
  Game& Start(char level) {
    Plain('n', 3600).Plain(level).Plain('u').Plain('y');
    at += 3000;  // the wipe and the board
    return *this;
  }
  void Run(Millis linger = 3000) {
    h.backend.SetLinger(linger);
    (void)h.Run();
  }

  // What the announcer says over the frames, each with the time it was
  // shown; a frame that stands while a row settles is looked at again at
  // the deadline, as the page wakes for it.
  struct Said {
    Millis at;
    std::string text;
  };
  static void Lines(const std::string& said, Millis at, std::vector<Said>& out) {
    for (size_t from = 0; from < said.size();) {
      const size_t end = said.find('\n', from);
      EXPECT_NE(end, std::string::npos) << "an announcement without its line end";
      if (end == std::string::npos) return;
      EXPECT_GT(end, from) << "an empty announcement";
      out.push_back({at, said.substr(from, end - from)});
      from = end + 1;
    }
  }
  std::vector<Said> Announcements() const {
    Announcer announcer;
    std::vector<Said> out;
    const std::vector<Frame>& frames = h.backend.Frames();
    size_t next_key = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      InputSeen input;
      while (next_key < keys.size() && keys[next_key].first <= frames[i].at) {
        const KeyEvent key = keys[next_key++].second;
        input.any = true;
        input.last_key = key;
        input.escape = input.escape || key == PlainKey(kKeyEsc);
      }
      Lines(announcer.Observe(frames[i].screen, frames[i].at, input), frames[i].at, out);
      const Millis end = i + 1 < frames.size() ? frames[i + 1].at : frames[i].at + 10'000;
      if (const std::optional<Millis> deadline = announcer.Deadline(); deadline && *deadline < end)
        Lines(announcer.Observe(frames[i].screen, *deadline, {}), *deadline, out);
    }
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Said& s : Announcements()) out.push_back(s.text);
    return out;
  }

  Harness h;
  Millis at = 0;
  std::vector<std::pair<Millis, KeyEvent>> keys;
};

// The fewest moves from a 3 x 3 board to its goal, as the keys that make them.
std::vector<uint8_t> ShortestPath(const BoardState& from, const BoardState& goal) {
  std::map<std::vector<int16_t>, std::pair<std::vector<int16_t>, uint8_t>> came;
  auto tiles = [](const BoardState& b) {
    std::vector<int16_t> t;
    for (int16_t cell = 1; cell <= b.Area(); ++cell) t.push_back(b.TileAt(cell));
    return t;
  };
  const std::vector<int16_t> start = tiles(from), end = tiles(goal);
  std::deque<BoardState> queue{from};
  came[start] = {{}, 0};
  const std::pair<Direction, uint8_t> moves[] = {
      {kUp, kScanUp}, {kDown, kScanDown}, {kLeft, kScanLeft}, {kRight, kScanRight}};
  while (!queue.empty() && !came.contains(end)) {
    const BoardState b = queue.front();
    queue.pop_front();
    for (const auto& [direction, scan] : moves) {
      if (!IsLegalMove(b, direction)) continue;
      BoardState next = b;
      ApplyMove(next, direction);
      if (came.try_emplace(tiles(next), tiles(b), scan).second) queue.push_back(next);
    }
  }
  std::vector<uint8_t> path;
  for (std::vector<int16_t> t = end; t != start; t = came.at(t).first)
    path.insert(path.begin(), came.at(t).second);
  return path;
}

size_t Count(const std::vector<std::string>& said, const std::string& text) {
  return static_cast<size_t>(std::count(said.begin(), said.end(), text));
}

TEST(AccessibleText, RowsReadAsTheirWordsAndNumbers) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"  Level (1-8) ?   ", "Level (1-8) ?"},
      {"\xC9\xCD\xCD Z A N \xCD\xBB", "Z A N"},         // the start frame
      {"\xB3 12\xB3\xDB\xDB\xB3  7\xB3", "12      7"},  // a board row, the blank a block
      {"\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF", ""},         // shades and blocks
      {"caf\x82 \x18\x19", "caf\xC3\xA9 \xE2\x86\x91\xE2\x86\x93"},  // é, the arrows
      {std::string("a\0b", 3), "a b"},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    screen.SetMode(TextMode::k80Columns);
    for (size_t i = 0; i < c.bytes.size(); ++i)
      screen.PutCell(static_cast<int>(80 * 4 + i), Cell{static_cast<uint8_t>(c.bytes[i]), 7});
    EXPECT_EQ(AccessibleRow(screen, 5), c.text) << c.bytes;
    EXPECT_EQ(AccessibleText(screen)[4], c.text);
  }
}

TEST(AccessibleBoard, TheTableHoldsTheBoardOfEverySize) {
  for (int16_t n = 2; n <= 10; ++n) {
    Harness h({}, 11);
    h.Init();
    h.SetUpBoard(n);
    const std::optional<BoardView> board = ReadBoard(h.Screen());
    ASSERT_TRUE(board) << n;
    EXPECT_EQ(board->size, n);
    EXPECT_FALSE(board->goal);
    for (int16_t cell = 1; cell <= n * n; ++cell) {
      const int tile = h.g.round.play.TileAt(cell);
      EXPECT_EQ(board->cells[static_cast<size_t>(cell - 1)], tile == n * n ? 0 : tile) << n;
    }
  }
}

TEST(AccessibleBoard, NoTableWithoutAWholePlayfield) {
  Harness h({}, 11);
  h.Init();
  h.SetUpBoard(4);
  ASSERT_TRUE(ReadBoard(h.Screen()));
  struct Case {
    const char* what;
    int column, row;
    uint8_t ch;
  };
  // The 4 x 4 board's top left corner is at column 14, row 9; cell 1's
  // number in columns 15 and 16 of row 10, cell 2's in 18 and 19.
  const Case cases[] = {
      {"the top edge wiped", 20, 9, 0xDB},
      {"the left edge wiped", 14, 11, 0xDB},
      {"a number wiped", 16, 12, 0xDB},
      {"a number twice", 0, 0, 0},  // cell 1's number copied into cell 2
  };
  for (const Case& c : cases) {
    TextScreen screen = h.Screen();
    if (c.row == 0) {
      screen.PutCell(9 * 40 + 17, screen.At(15, 10));
      screen.PutCell(9 * 40 + 18, screen.At(16, 10));
    } else {
      screen.PutCell((c.row - 1) * 40 + c.column - 1, Cell{c.ch, 0x1F});
    }
    EXPECT_FALSE(ReadBoard(screen)) << c.what;
  }
  TextScreen start;
  start.SetMode(TextMode::k80Columns);
  EXPECT_FALSE(ReadBoard(start));
}

TEST(AccessibleBoard, TheHintAndTheGoalView) {
  Game game({"practice"});
  game.Start('1').Scan(kScanF5, 500).Plain(' ', 500);
  game.Run();
  // The hint blinks through the numbers' own colour: read alone, a frame
  // then names none; read after the last, every frame names it once seen.
  int hint_seen = 0, hint_unseen = 0, hint_kept = 0, goal_seen = 0;
  std::optional<BoardView> last;
  for (const Frame& f : game.h.backend.Frames()) {
    const std::optional<BoardView> alone = ReadBoard(f.screen);
    last = ReadBoard(f.screen, last);
    if (!alone) continue;
    if (alone->goal) {
      ++goal_seen;
      const std::vector<int> goal(alone->cells.begin(), alone->cells.begin() + 9);
      EXPECT_EQ(goal, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
      EXPECT_EQ(last->hint, 0);
      hint_seen = 0;  // the board comes back without it, until it blinks
      continue;
    }
    hint_seen += alone->hint != 0;
    hint_unseen += alone->hint == 0 && hint_seen > 0;
    if (hint_seen > 0) {
      EXPECT_EQ(last->hint, game.h.g.round.hint_tile);  // the board stands still here
      hint_kept += last->hint != 0;
    }
  }
  EXPECT_GT(hint_kept, 0);
  EXPECT_GT(hint_unseen, 0);
  EXPECT_GT(goal_seen, 0);
}

TEST(Announcer, TheStartQuestionsAMoveAndNothingWhileIdle) {
  Game game;
  game.Start('1');
  // The first legal move of the four.
  game.Run();
  const BoardState board = game.h.g.round.play;
  uint8_t scan = kScanUp;
  Direction direction = kUp;
  for (const auto& [d, s] : {std::pair{kUp, kScanUp}, {kDown, kScanDown}, {kLeft, kScanLeft}}) {
    if (IsLegalMove(board, d)) {
      direction = d;
      scan = s;
      break;
    }
  }
  BoardState after = board;
  const MovedPair moved = ApplyMove(after, direction);
  const std::string name = direction == kUp ? "up" : direction == kDown ? "down" : "left";

  Game again;
  again.Start('1').Scan(scan, 10'000);
  again.Run(10'000);
  const std::vector<std::string> expected = {
      "Do you want instructions ?",
      "Level (1-8) ?",
      "Goal Pattern ([R]andom / [U]sual) ?",
      "Is everything OK (y/n)?",
      "3 by 3 board",
      std::to_string(after.TileAt(moved.filled_cell)) + " moved " + name,
  };
  EXPECT_EQ(again.Texts(), expected);
  // Ten seconds of the hint's blinking before the move and ten after it.
  const std::vector<Game::Said> said = again.Announcements();
  ASSERT_EQ(said.size(), expected.size());
  EXPECT_GE(said[5].at - said[4].at, 10'000);
  EXPECT_GT(again.h.backend.Frames().back().at - said[5].at, 9'000);
}

TEST(Announcer, HelpPagesSayTheirTitleAndPrompt) {
  Game game;
  game.Plain('y', 3600);
  for (int page = 0; page < 9; ++page) game.Plain('\r', 1000);
  game.Plain('1', 500).Plain('u').Plain('y');
  game.at += 3000;
  game.Scan(kScanF1).Plain('\r', 1000);
  game.Run();
  const std::vector<std::string> said = game.Texts();
  const std::vector<std::string> titles = {"The rules of the game",
                                           "To move the numbers",
                                           "To prevent you",
                                           "At the beginning",
                                           "When the game is in progress",
                                           "Primary keys:",
                                           "Other keys used in the game:",
                                           "You can configure",
                                           "Credits and acknowledgements"};
  std::vector<std::string> pages;
  for (const std::string& s : said) {
    if (s.find(". Press Return") != std::string::npos) pages.push_back(s);
  }
  ASSERT_EQ(pages.size(), 10u) << ::testing::PrintToString(said);
  for (size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(pages[i].rfind(titles[i], 0), 0u) << pages[i];
    EXPECT_TRUE(pages[i].ends_with(i + 1 < titles.size() ? ". Press Return to continue"
                                                         : ". Press Return to play the game."))
        << pages[i];
  }
  EXPECT_EQ(pages[9], "Quick Reference. Press Return to resume the game.");
  EXPECT_EQ(Count(said, "Sounds easy ?"), 0u);  // a line of a page, not a question
  EXPECT_EQ(Count(said, "Level (1-8) ?"), 1u);
  EXPECT_EQ(Count(said, "3 by 3 board"), 2u);  // and again after the quick reference
}

TEST(Announcer, ModeTitleQuitQuestionAndGoalView) {
  Game game;
  game.Start('1')
      .Scan(kScanF4, 500)
      .Scan(kScanF4, 500)
      .Plain('\x1b', 500)
      .Plain('n', 500)
      .Scan(kScanF5, 500)
      .Plain(' ', 500)
      .Scan(kScanF9, 500)
      .Plain('y', 500);
  game.Run(10'000);  // the wipe, the start screen's title, the question
  const std::vector<std::string> said = game.Texts();
  const std::vector<std::string> expected = {
      "3 by 3 board", "Practice Mode", "Practice Mode off",       "Quit, are you sure ?",
      "goal shown",   "board shown",   "Give up, are you sure ?", "Level (1-8) ?"};
  ASSERT_GE(said.size(), 4u + expected.size()) << ::testing::PrintToString(said);
  EXPECT_EQ(std::vector<std::string>(said.begin() + 4, said.end()), expected);
}

// Played to the goal on the fewest moves: each move said once, the praise
// once and whole (never a letter on its way, never the wipe's leftovers),
// then the next question; for several seeds, so several wipes.
TEST(Announcer, SolvingSaysThePraiseAndTheNextLevel) {
  for (uint64_t seed : {3u, 4u, 5u, 6u, 8u}) {
    Game probe({"practice"}, seed);
    probe.Start('1');
    probe.Run();
    const std::vector<uint8_t> path = ShortestPath(probe.h.g.round.play, probe.h.g.round.goal);

    Game game({"practice"}, seed);
    game.Start('1');
    for (const uint8_t scan : path) game.Scan(scan, 300);
    game.Run(15'000);
    const std::vector<Game::Said> said = game.Announcements();
    ASSERT_EQ(said.size(), 5 + path.size() + 2) << seed << ::testing::PrintToString(game.Texts());
    for (size_t i = 0; i < path.size(); ++i)
      EXPECT_NE(said[5 + i].text.find(" moved "), std::string::npos) << said[5 + i].text;
    const std::string praise = said[5 + path.size()].text;
    EXPECT_EQ(said.back().text, "Level (2-8) ?");
    // The praise is the row that stood while the game held it (2 s).
    const std::vector<Frame>& frames = game.h.backend.Frames();
    Millis longest = 0;
    std::string held;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      if (frames[i].screen.Width() == 40 && frames[i + 1].at - frames[i].at > longest &&
          frames[i].at > said[4 + path.size()].at) {
        longest = frames[i + 1].at - frames[i].at;
        held = AccessibleRow(frames[i].screen, 2);
      }
    }
    EXPECT_GE(longest, 2000) << seed;
    EXPECT_EQ(praise, held) << seed;
  }
}

// Each move said, and each chaos burst as the numbers it moved: expected
// from the boards the game held before and after each command.
// A praise that ends in "?" is no question: said once, whole, its letters
// on their way never.
TEST(Announcer, APraiseThatAsksIsSaidOnce) {
  for (const int praise : {6, 8}) {
    Game game({}, 5);
    game.h.Init();
    game.h.SetUpBoard(8);
    // The only praise left unused: the one the game must pick.
    for (size_t i = 1; i < game.h.g.progress.praise_used.size(); ++i)
      game.h.g.progress.praise_used[i] = static_cast<int>(i) != praise;
    game.h.backend.SetLinger(1'000'000);
    const Millis start = game.h.backend.Now();
    Celebrate(game.h.g, kWhite, kBlue);
    game.h.con.Pause(100);  // the praise's frame is presented
    std::vector<std::string> said = game.Texts();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "8 by 8 board");
    said.erase(said.begin());
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_TRUE(said[0].ends_with(" ?")) << said[0];
    EXPECT_EQ(said[0], AccessibleRow(game.h.Screen(), 2));
    EXPECT_GT(game.h.backend.Now() - start, 2000);
  }
}

// A click two cells from the blank slides two numbers: with the click's
// tones they are two frames, two moves; without, one frame, one slide.
TEST(Announcer, AClickSlideIsSaidAsItsMoves) {
  struct Case {
    std::vector<std::string> args;
    bool one_frame;
  };
  for (const Case& c : {Case{{"practice"}, false}, Case{{"practice", "nosound"}, true}}) {
    Game probe(c.args);
    probe.Start('1');
    probe.Run();
    const BoardState& board = probe.h.g.round.play;
    const int16_t blank = board.CellOf(board.Area());
    const int r = CellRow(3, blank), col = CellColumn(3, blank);
    // Two cells away along the row if there is room, else along the column.
    int tr = r, tc = col;
    if (col != 2)
      tc = col == 1 ? 3 : 1;
    else
      tr = r == 1 ? 3 : r == 3 ? 1 : r;
    ASSERT_FALSE(tr == r && tc == col) << "the blank in the middle: no slide of two";
    const int dr = (tr > r) - (tr < r), dc = (tc > col) - (tc < col);
    const std::string way = dr < 0 ? "down" : dr > 0 ? "up" : dc < 0 ? "right" : "left";
    auto number = [&](int row, int column) {
      return std::to_string(board.TileAt(static_cast<int16_t>((row - 1) * 3 + column)));
    };
    const std::string near = number(r + dr, col + dc), far = number(tr, tc);

    Game game(c.args);
    game.Start('1');
    game.h.backend.ClickAt(game.at + 500, Click{17 + 3 * (tc - 1), 10 + 2 * (tr - 1)});
    game.Run();
    std::vector<std::string> said = game.Texts();
    ASSERT_GE(said.size(), 5u);
    said.erase(said.begin(), said.begin() + 5);
    // Listed in reading order when they come together.
    const bool near_first = dr + dc > 0;
    const std::string moved = " moved " + way;
    std::vector<std::string> expected = {near, far};
    if (c.one_frame) {
      if (!near_first) std::swap(expected[0], expected[1]);
      expected = {expected[0].append(", ").append(expected[1]).append(moved)};
    } else {
      expected[0] += moved;
      expected[1] += moved;
    }
    EXPECT_EQ(said, expected);
  }
}

TEST(Announcer, ChaosBurstsSaidWithTheNumbersTheyMoved) {
  Game probe;
  probe.Start('1');
  probe.Run();
  Game game;
  game.Start('1');
  // Up and down by turns: one of the two is always a move, and every
  // thirteenth brings a burst.
  std::vector<Direction> directions;
  for (int i = 0; i < 40; ++i) {
    game.Scan(i % 2 ? kScanDown : kScanUp, 300);
    directions.push_back(i % 2 ? kDown : kUp);
  }
  std::vector<BoardState> boards;
  game.h.g.after_command = [&](const GameState& g) { boards.push_back(g.round.play); };
  game.Run();
  ASSERT_EQ(boards.size(), directions.size());

  // Where each number stands, 0-based, the blank left out.
  auto cells = [](const BoardState& b) {
    std::map<int, int> at;
    for (int16_t cell = 1; cell <= b.Area(); ++cell)
      if (b.TileAt(cell) != b.Area()) at[b.TileAt(cell)] = cell - 1;
    return at;
  };
  auto name = [](int from, int to) {
    return to < from - 1 ? "up" : to > from + 1 ? "down" : to < from ? "left" : "right";
  };
  std::vector<std::string> expected = {"Do you want instructions ?", "Level (1-8) ?",
                                       "Goal Pattern ([R]andom / [U]sual) ?",
                                       "Is everything OK (y/n)?", "3 by 3 board"};
  int bursts = 0;
  for (size_t i = 0; i < boards.size(); ++i) {
    const BoardState before = i == 0 ? probe.h.g.round.play : boards[i - 1];
    if (!IsLegalMove(before, directions[i])) {
      EXPECT_TRUE(BoardsEqual(before, boards[i]));
      continue;
    }
    BoardState moved = before;
    ApplyMove(moved, directions[i]);
    for (int step = 0; step < 2; ++step) {  // the player's move, then what chaos did
      std::map<int, int> a = cells(step == 0 ? before : moved),
                         b = cells(step == 0 ? moved : boards[i]);
      std::vector<int> changed;
      for (const auto& [number, cell] : b)
        if (a[number] != cell) changed.push_back(number);
      if (changed.size() == 1)
        expected.push_back(std::to_string(changed[0]) + " moved " +
                           name(a[changed[0]], b[changed[0]]));
      else if (!changed.empty())
        expected.push_back("chaos: " + std::to_string(changed.size()) + " numbers moved");
      bursts += step == 1 && changed.size() >= 2 ? 1 : 0;
    }
  }
  EXPECT_GE(bursts, 1);
  EXPECT_EQ(game.Texts(), expected);
}

TEST(Announcer, ComputerPlaySaidOnceAndItsStop) {
  struct Case {
    bool stop;
    std::vector<std::string> after_the_board;
  };
  // Seed 2's level 1 is one the computer solves. Its moves are not said one
  // by one: at its pace they would bury everything else.
  const Case cases[] = {
      {false, {"Practice Mode", "computer playing"}},
      {true, {"Practice Mode", "computer playing", "computer stopped"}},
  };
  for (const Case& c : cases) {
    Game game({"nosound"}, 2);
    game.Start('1').Scan(kScanF6, 1000);
    if (c.stop) game.Plain('\x1b', 1600);
    game.Run(c.stop ? 5000 : 600'000);
    std::vector<std::string> said = game.Texts();
    ASSERT_GE(said.size(), 5u) << ::testing::PrintToString(said);
    said.erase(said.begin(), said.begin() + 5);
    if (!c.stop) {
      // Then the praise (whatever the game picked) and the next level.
      ASSERT_EQ(said.size(), c.after_the_board.size() + 2) << ::testing::PrintToString(said);
      EXPECT_EQ(said.back(), "Level (2-8) ?");
      said.resize(c.after_the_board.size());
    }
    EXPECT_EQ(said, c.after_the_board);
  }
}

}  // namespace
}  // namespace zq
