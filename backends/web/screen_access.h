// The text screen for a screen reader: each row as plain text, the board as
// a table, and short announcements of what changed between two screens.
// Everything is read from the screen's own text and colours (and from the
// keys the player sent), so the page learns nothing the screen does not
// show. Pure, so it is tested natively; library_access.js puts it on the page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/text_screen.h"

namespace zq {

// A row as UTF-8 text, box drawing, shades and blocks as spaces, trimmed.
std::string AccessibleRow(const TextScreen& screen, int row);
using AccessibleRows = std::array<std::string, kScreenRows>;
AccessibleRows AccessibleText(const TextScreen& screen);

// The board in the 40-column playfield: N x N numbers row by row, 0 for the
// blank. The goal view (F5) writes its blank as spaces, the board as blocks.
inline constexpr int kMaxBoardCells = 100;
struct BoardView {
  int size = 0;
  std::array<int8_t, kMaxBoardCells> cells{};  // the first size x size
  int hint = 0;  // the one number drawn in another colour; 0 when none is
  bool goal = false;
  bool operator==(const BoardView&) const = default;
};
std::optional<BoardView> ReadBoard(const TextScreen& screen);
// The board read again: the hint blinks through the numbers' colour, when
// it cannot be told from them, so the last one seen on the same board stays.
std::optional<BoardView> ReadBoard(const TextScreen& screen, const std::optional<BoardView>& last);

// What the player sent between two observations.
struct InputSeen {
  bool any = false;  // a key or a click
  std::optional<KeyEvent> last_key;
  bool escape = false;  // Esc among the keys
};

// Says each thing a sighted player notices once: the question that is
// waiting, a move, a chaos burst, computer play starting and stopping, the
// praise, the help page's title and prompt, the board coming up, the mode
// title. Redraws that leave the text as it was (the marquee, the hint's
// blink, the wipes' fill) say nothing.
class Announcer {
 public:
  // The praise is drawn letter by letter: it is said once its row has
  // stood still this long.
  static constexpr Millis kSettle = 150;

  // What to say, one announcement a line (none: empty).
  std::string Observe(const TextScreen& screen, Millis now, InputSeen input);
  // The rows of the screen last observed.
  const AccessibleRows& Rows() const { return rows_; }
  // When a row waiting to settle will have (for the back end's sleeps).
  std::optional<Millis> Deadline() const;

 private:
  void ObserveBoard(const std::optional<BoardView>& board, const std::string& title,
                    const InputSeen& input, std::string& out);
  void ObservePraise(const TextScreen& screen, const std::string& row, Millis now,
                     std::string& out);

  bool started_ = false;
  int width_ = 0;
  TextScreen last_;       // the screen as last observed
  AccessibleRows rows_;   // and its rows
  int question_row_ = 0;  // the question that waits, 0 when none does
  std::string question_;
  std::string help_;  // the help page's title and prompt as last said
  std::optional<BoardView> board_;
  std::string title_;
  bool computer_ = false;
  bool quiet_ = false;  // the computer's last moves after Esc
  std::optional<KeyEvent> last_key_;
  std::string praise_;  // row 2 of the playfield as last seen
  Millis praise_since_ = 0;
  bool praise_said_ = false;
};

}  // namespace zq
