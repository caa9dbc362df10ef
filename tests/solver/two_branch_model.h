// The two-branch search of computer play written out again on plain boards,
// without the screen or the keyboard, each candidate scored on a copy of its
// branch by a full distance: the one model of the search the tests hold the
// game's own to (its table scoring step by step, its cycle detector on the
// states the search really goes through, and the known cycling round: it
// commits the same moves and then goes round the same 12 steps).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/fixtures/plain_boards.h"

namespace zq::plain {

class TwoBranchModel {
 public:
  struct Branch {
    Tiles cells;
    int16_t forbidden = 0;
    std::vector<int16_t> queue;  // moves since the last commit
  };

  TwoBranchModel(int n, const Tiles& board, Tiles goal, int16_t last_direction)
      : n_(n), goal_(std::move(goal)), real_(board) {
    for (int c = 0; c < n * n; ++c)
      goal_cell_[static_cast<std::size_t>(goal_[static_cast<std::size_t>(c)])] = c;
    one_.cells = board;
    two_.cells = board;
    one_.forbidden = two_.forbidden = Opposite(last_direction);
  }

  // One pass of the loop. False when a branch is at the goal: its queue has
  // been played on the real board and play ends.
  bool Step() {
    if (one_.cells == goal_) return Finish(one_);
    if (two_.cells == goal_) return Finish(two_);
    std::array<std::array<int, 5>, 3> table{};
    Score(table[1], one_);
    Score(table[2], two_);
    // The first pick; then the second, with that move (in both rows when the
    // boards are equal) taken out.
    int first_branch = 0;
    int d = 0;
    Best(table, first_branch, d);
    int16_t pick[3] = {0, 0, 0};
    pick[first_branch] = static_cast<int16_t>(d);
    table[static_cast<std::size_t>(first_branch)][static_cast<std::size_t>(d)] = -1;
    if (one_.cells == two_.cells)
      table[1][static_cast<std::size_t>(d)] = table[2][static_cast<std::size_t>(d)] = -1;
    int second_branch = 0;
    Best(table, second_branch, d);
    int commit = first_branch;
    if (second_branch == first_branch)
      pick[3 - first_branch] = static_cast<int16_t>(d);
    else {
      commit = 0;
      pick[second_branch == 0 ? 2 : second_branch] = static_cast<int16_t>(d);
    }
    if (commit == 1) {
      Replay(one_);
      two_.queue.clear();
      two_.cells = one_.cells;
    } else if (commit == 2) {
      Replay(two_);
      one_.queue.clear();
      one_.cells = two_.cells;
    }
    Advance(one_, pick[1]);
    Advance(two_, pick[2]);
    pick_1_ = pick[1];
    pick_2_ = pick[2];
    commit_ = commit;
    ++steps_;
    return true;
  }

  const Branch& one() const { return one_; }
  const Branch& two() const { return two_; }
  const Tiles& real() const { return real_; }
  int64_t committed() const { return committed_; }  // moves played on the real board
  int64_t steps() const { return steps_; }
  // The latest step's picks, and the branch it committed (0: none).
  int16_t pick_1() const { return pick_1_; }
  int16_t pick_2() const { return pick_2_; }
  int commit() const { return commit_; }

 private:
  static int16_t Opposite(int d) { return OppositeDirection(static_cast<Direction>(d)); }

  int Distance(const Tiles& cells) const {
    int sum = 0;
    for (int c = 0; c < n_ * n_; ++c) {
      const int t = cells[static_cast<std::size_t>(c)];
      if (t == n_ * n_) continue;
      const int g = goal_cell_[static_cast<std::size_t>(t)];
      sum += std::abs(c / n_ - g / n_) + std::abs(c % n_ - g % n_);
    }
    return sum;
  }

  void Score(std::array<int, 5>& row, const Branch& b) const {
    row.fill(-1);
    for (int d = 1; d <= 4; ++d) {
      if (d == b.forbidden || BlankTo(n_, BlankOf(b.cells), d) < 0) continue;
      Tiles copy = b.cells;
      Play(n_, copy, std::vector<int16_t>{static_cast<int16_t>(d)});
      row[static_cast<std::size_t>(d)] = Distance(copy);
    }
  }

  // Lowest score; ties to branch 1, then Up, Right, Down, Left. `d` is left
  // alone when nothing is allowed.
  static void Best(const std::array<std::array<int, 5>, 3>& table, int& branch, int& d) {
    branch = 0;
    int best = 0;
    for (int b = 1; b <= 2; ++b)
      for (int dd = 1; dd <= 4; ++dd) {
        const int score = table[static_cast<std::size_t>(b)][static_cast<std::size_t>(dd)];
        if (score < 0 || (branch != 0 && score >= best)) continue;
        best = score;
        branch = b;
        d = dd;
      }
  }

  void Replay(Branch& b) {
    Play(n_, real_, b.queue);
    committed_ += static_cast<int64_t>(b.queue.size());
    b.queue.clear();
  }

  bool Finish(Branch& b) {
    Replay(b);
    return false;
  }

  void Advance(Branch& b, int16_t d) {
    b.queue.push_back(d);
    Play(n_, b.cells, std::vector<int16_t>{d});
    b.forbidden = Opposite(d);
  }

  int n_;
  Tiles goal_;
  std::array<int, 101> goal_cell_{};
  Tiles real_;
  Branch one_;
  Branch two_;
  int64_t committed_ = 0;
  int64_t steps_ = 0;
  int16_t pick_1_ = 0;
  int16_t pick_2_ = 0;
  int commit_ = 0;
};

}  // namespace zq::plain
