// Boards from 5 x 5 up (and 4 x 4 down to 3 x 3): put rows and columns in
// place one at a time, from the edges inwards, until a 4 x 4 (or 3 x 3)
// block holding the goal's blank is left for the fewest-moves search.
//
// A line is filled a number at a time, each taken to its cell by the fewest
// moves that leave the cells already placed alone (a breadth-first search
// over where that number and the blank are). The last two numbers of a line
// cannot both be slid in along it; one goes in the line's second-last cell
// and the other just inside it, and two moves turn them into place. Each
// step tries every side it may take and both ends of the line, with the
// last pair turned either way, and keeps the cheapest.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/board.h"
#include "solver/plan_deadline.h"

namespace zq {

// A board as the complete method sees it: cells 0-based, each holding the
// goal cell of what it holds, so the goal is every cell holding itself.
struct HomeBoard {
  int n = 0;
  std::array<uint8_t, kBoardCapacity> home{};     // cell -> goal cell of its content
  std::array<uint8_t, kBoardCapacity> cell_of{};  // goal cell -> the cell holding it
  int blank = 0;                                  // the blank's cell
  int goal_blank = 0;                             // the blank's goal cell

  // The blank goes to the neighbouring cell `to`; the move is recorded.
  void Slide(int to, std::vector<int16_t>& moves);
};

using CellSet = std::bitset<kBoardCapacity>;

// Shortest routes for one number, or for the blank alone, around the cells
// that must stay as they are. Keeps its work space between searches.
class Router {
 public:
  // Brings the number whose goal cell is `label` to cell `target` by the
  // fewest moves, the blank never entering a cell of `fixed`. False (the
  // board unchanged) when it cannot be done.
  bool Tile(HomeBoard& board, const CellSet& fixed, int label, int target,
            std::vector<int16_t>& moves);
  // Brings the blank to `target` the same way.
  bool Blank(HomeBoard& board, const CellSet& fixed, int target, std::vector<int16_t>& moves);
  // Brings the numbers with goal cells `a` and `b` home together: a
  // breadth-first search over where both are and the blank, for the rare
  // boards where placing them one after the other walls one in.
  bool Pair(HomeBoard& board, const CellSet& fixed, int a, int b, std::vector<int16_t>& moves);

 private:
  void NewSearch();

  std::vector<uint16_t> seen_;    // search number per state reached
  std::vector<uint16_t> closed_;  // search number per state done
  std::vector<uint16_t> cost_;    // moves to each state reached
  std::vector<uint8_t> via_;      // the blank's move into each state
  std::vector<uint16_t> queue_;
  std::vector<std::vector<uint16_t>> open_;  // states by cost plus estimate
  uint16_t search_ = 0;
};

class LineReduction {
 public:
  struct Rect {
    int top, bottom, left, right;  // inclusive rows and columns
  };

  // One way of placing the last line: the board it leaves and its moves.
  struct Final {
    HomeBoard board;
    std::vector<int16_t> moves;
  };

  // Down to a block of `side` x `side` cells (4, or 3 where the 4 x 4
  // tables are not there yet), from the whole board or from the open part
  // `open` of it, whose outside must be in place already.
  explicit LineReduction(const HomeBoard& board, int side = 4);
  LineReduction(const HomeBoard& board, const Rect& open, int side);

  // Places lines until the deadline (false) or until only the last line is
  // left (true), appending the moves of each line placed to `moves`. The
  // last line is tried every way but not placed: the boards it can leave,
  // the cheapest first, are in finals(), and Commit places one of them.
  // The caller chooses, knowing what finishing each block will cost.
  bool Step(const PlanDeadline& deadline, std::vector<int16_t>& moves);
  const std::vector<Final>& finals() const { return finals_; }
  void Commit(std::size_t final, std::vector<int16_t>& moves);

  const HomeBoard& board() const { return board_; }
  // The block left at the end, and the part of the board still open.
  const Rect& last_block() const { return last_; }
  int block_side() const { return last_.bottom - last_.top + 1; }
  const Rect& open() const { return open_; }
  int lines() const { return lines_; }

 private:
  enum Side { kTopSide, kBottomSide, kLeftSide, kRightSide };
  enum Finish { kDirect, kTurnInward, kTurnAlong };
  // Filled from one end, from the other, or from both ends, the cheaper
  // number next each time, the last pair meeting wherever it falls.
  enum Order { kForward, kBackward, kBothEnds };
  struct Way {
    Side side;
    Order order;
  };

  void ListWays();
  void Shrink(Side side);
  bool Inside(int cell) const;  // in the open part
  // Fills the line the given way on copies of the board, up to its last two
  // cells, then finishes it in each of the ways; keeps the cheapest yet.
  void TryWay(const Way& way);
  // Puts the last pair of a line in place. `park`, when not -1, is where
  // the number to be turned in second is taken out of the way first.
  bool FinishLine(Finish finish, int x, int y, int inward, int park, CellSet fixed,
                  HomeBoard& board, std::vector<int16_t>& moves);

  HomeBoard board_;
  Rect open_;
  Rect last_;
  int lines_ = 0;
  Router router_;
  // The line being decided: the ways left to try and the best so far.
  std::vector<Way> ways_;
  std::size_t next_way_ = 0;
  bool have_best_ = false;
  Way best_way_{};
  HomeBoard best_board_;
  std::vector<int16_t> best_moves_;
  bool last_line_ = false;  // the line being decided leaves the block
  std::vector<Final> finals_;
  std::vector<int16_t> prefix_moves_;
  std::vector<int16_t> trial_moves_;
};

}  // namespace zq
