#include "support/monkey.h"

#include <array>
#include <memory>
#include <sstream>
#include <vector>

#include "console/keys.h"
#include "console/random.h"
#include "game/round.h"
#include "support/harness.h"

namespace zq::testing {

namespace {

std::string CheckBoard(const GameState& g) {
  const int n = g.round.size;
  if (n < 3 || n > 10) return "size out of range";
  const int area = n * n;
  const BoardState& b = g.round.play;
  std::array<bool, 101> seen{};
  for (int c = 1; c <= area; ++c) {
    const int t = b.cells[static_cast<size_t>(c)];
    if (t < 1 || t > area || seen[static_cast<size_t>(t)]) return "cells not a permutation";
    seen[static_cast<size_t>(t)] = true;
    if (b.where[static_cast<size_t>(t)] != c) return "where is not the inverse of cells";
  }
  if (b.blank != b.where[static_cast<size_t>(area)] ||
      b.cells[static_cast<size_t>(b.blank)] != area)
    return "blank inconsistent";
  if (!g.computer.queue_1.IsEmpty() || !g.computer.queue_2.IsEmpty())
    return "a queue is not empty after a command";
  return "";
}

// One random key with a random gap: moves, every function key, answers,
// digits, letters, ignored extended codes and bursts with no gap at all.
struct KeyMaker {
  explicit KeyMaker(uint64_t seed) : r(seed) {}
  KeyEvent Next(Millis& gap) {
    const int kind = r.Below(1000);
    const int g = r.Below(10);
    const int g2 = r.Below(20);
    gap = g < 3 ? 0 : g2 > 0 ? 1 + r.Below(60) : 100 + r.Below(1500);
    static constexpr uint8_t kMoves[] = {'w', 'a', 's', 'd', 'i', 'j', 'k',
                                         'l', 'W', 'J', '8', '4', '6', '2'};
    static constexpr uint8_t kFunction[] = {kScanF1, kScanF3, kScanF4, kScanF5,
                                            kScanF6, kScanF6, kScanF9, kScanF10};  // F2 is rarer
    // The keys the game ignores, and two scan codes no key has.
    static constexpr uint8_t kIgnored[] = {kScanF7,     kScanF8,     kScanF11,    kScanF12,
                                           kScanHome,   kScanEnd,    kScanPageUp, kScanPageDown,
                                           kScanInsert, kScanDelete, 1,           255};
    static constexpr uint8_t kAnswers[] = {'n', 'N', kKeyEsc, 'r', 'u', 'U', 'R',
                                           '+', '+', '-',     '=', '_', ' '};
    static constexpr uint8_t kArrows[] = {kScanUp, kScanLeft, kScanRight, kScanDown};
    if (kind < 300) return {true, kArrows[r.Below(4)]};
    if (kind < 500) return {false, kMoves[r.Below(sizeof kMoves)]};
    if (kind < 580) return {true, kFunction[r.Below(sizeof kFunction)]};
    if (kind < 585) return {true, kScanF2};  // F2: nine pages to turn
    if (kind < 610) return {true, kIgnored[r.Below(sizeof kIgnored)]};
    if (kind < 660) return {false, kKeyReturn};
    if (kind < 710) return {false, static_cast<uint8_t>(r.Below(2) ? 'y' : 'Y')};
    if (kind < 830) return {false, kAnswers[r.Below(sizeof kAnswers)]};
    if (kind < 940) return {false, static_cast<uint8_t>('1' + r.Below(8))};
    return {false, static_cast<uint8_t>(r.Below(256))};
  }
  Random r;
};

}  // namespace

MonkeyReport RunMonkey(long keys, uint64_t seed) {
  MonkeyReport report;
  KeyMaker maker(seed);
  // One set of the computer's tables for all the games, as for the rounds of
  // one run, large enough for every kind of goal: built once, not per game.
  const auto tables = std::make_shared<PatternCache>(std::size_t{32} << 20);
  while (report.keys < keys && report.first_failure.empty()) {
    const bool practice = report.games % 2 == 1;
    Harness h(
        practice ? std::vector<std::string>{"nosound", "practice"} : std::vector<std::string>{},
        seed + static_cast<uint64_t>(report.games));
    h.backend.SetLinger(30'000);
    h.g.computer.pattern_cache = tables;
    // A script long enough for a game; what it does not use is dropped.
    const long chunk = std::min<long>(keys - report.keys, 20'000);
    Millis at = 0;
    for (long i = 0; i < chunk; ++i) {
      Millis gap = 0;
      const KeyEvent k = maker.Next(gap);
      at += gap;
      h.backend.KeyAt(at, k);
    }
    int16_t last_size = 0;
    int16_t last_solved = 0;
    h.g.after_command = [&](const GameState& g) {
      ++report.commands;
      if (g.round.computer_played) ++report.computer_plays;
      if (g.round.computer_played && IsSolved(g.round.play, g.round.goal)) ++report.computer_solves;
      if (g.progress.last_solved_level != last_solved) {
        last_solved = g.progress.last_solved_level;
        ++report.solved_rounds;
      }
      if (g.round.size != last_size) {
        last_size = g.round.size;
        ++report.rounds;
        report.max_level_played = std::max(report.max_level_played, g.round.size - 2);
      }
      if (!report.first_failure.empty()) return;
      const std::string problem = CheckBoard(g);
      // Now and then a board one move from the goal, so that rounds get
      // solved and celebrated too.
      if (problem.empty() && maker.r.Below(150) == 0) {
        auto& state = const_cast<GameState&>(g);
        state.round.play = state.round.goal;
        for (Direction d = kUp; d <= kLeft; ++d)
          if (IsLegalMove(state.round.play, d)) {
            MovePlayBoard(state.con, state.round, d);
            break;
          }
      }
      if (!problem.empty()) {
        std::ostringstream os;
        os << "game " << report.games << ", command " << report.commands << ": " << problem;
        report.first_failure = os.str();
      }
    };
    const std::optional<int> code = h.Run();
    if (code && *code != 0) report.first_failure = "exit code " + std::to_string(*code);
    report.keys += chunk - static_cast<long>(h.backend.KeysLeft());
    if (h.g.progress.last_solved_level != last_solved) ++report.solved_rounds;
    ++report.games;
  }
  return report;
}

}  // namespace zq::testing
