#include "presentation/marquee.h"

#include "game/game_state.h"

namespace zq {

namespace {
constexpr size_t kMaxText = 255;
constexpr int16_t kFirstColour = 9;
constexpr int16_t kCycleStart = 10;
constexpr int16_t kCycleEnd = 15;
constexpr int kStepPause = 20;

int LetterColumn(const MarqueeState& m, int16_t index) { return 2 * index + m.base_column; }
}  // namespace

void SetMarquee(GameState& g, const std::string& text, uint16_t letter_delay) {
  MarqueeState& m = g.marquee;
  m.text = text.substr(0, kMaxText);
  m.letter_delay = letter_delay;
  m.letter_index = 1;
  m.length = static_cast<int16_t>(m.text.size());
  m.colour = kFirstColour;
  m.base_column = static_cast<int16_t>((76 - 2 * m.length) / 2);
}

void SetHelpColour(GameState& g, int16_t colour) { g.help_colour = colour; }

void MarqueeIntro(GameState& g) {
  MarqueeState& m = g.marquee;
  g.con.SetForeground(14);
  for (int16_t i = 1; i <= m.length; ++i) {
    const auto ch = static_cast<uint8_t>(m.text[static_cast<size_t>(i - 1)]);
    g.con.MoveCursor(LetterColumn(m, i), 1);
    if (ch != ' ') g.con.WriteChar(ch);
    // One code per letter: an extended key gives up its 0 here and its scan
    // code at the next letter. From the first key on, the title appears at
    // once, in this intro and in every later one.
    if (g.con.KeyWaiting()) {
      m.letter_delay = 0;
      g.con.GetKey();
    }
    if (ch != ' ') g.con.Pause(m.letter_delay);
  }
  g.con.Pause(static_cast<uint16_t>(2 * m.letter_delay));
}

void MarqueeStep(GameState& g) {
  MarqueeState& m = g.marquee;
  if (m.length < 1 || m.letter_index < 1 || m.letter_index > m.length) {
    // No title to cycle (the marquee was never set): the wait keeps its pace.
    g.con.Pause(kStepPause);
    return;
  }
  g.con.SetForeground(m.colour);
  g.con.MoveCursor(LetterColumn(m, m.letter_index), 1);
  const auto ch = static_cast<uint8_t>(m.text[static_cast<size_t>(m.letter_index - 1)]);
  if (ch != ' ') {
    g.con.WriteChar(ch);
    ++m.colour;
    if (m.colour > kCycleEnd) m.colour = kCycleStart;
  }
  ++m.letter_index;
  if (m.letter_index > m.length) m.letter_index = 1;
  g.con.Pause(kStepPause);
}

}  // namespace zq
