#include "presentation/marquee.h"

#include "console/colours.h"
#include "console/console.h"

namespace zq {

namespace {
constexpr size_t kMaxText = 255;
constexpr int16_t kFirstColour = kLightBlue;
constexpr int16_t kCycleStart = kLightGreen;
constexpr int16_t kCycleEnd = kWhite;
constexpr int kStepPause = 20;

int LetterColumn(const MarqueeState& m, int16_t index) { return 2 * index + m.base_column; }
}  // namespace

MarqueeState SetMarquee(std::string_view text, uint16_t letter_delay) {
  MarqueeState m;
  m.text = std::string(text.substr(0, kMaxText));
  m.letter_delay = letter_delay;
  m.letter_index = 1;
  m.length = static_cast<int16_t>(m.text.size());
  m.colour = kFirstColour;
  m.base_column = static_cast<int16_t>((76 - 2 * m.length) / 2);
  return m;
}

void MarqueeIntro(Console& con, MarqueeState& m) {
  con.SetForeground(kYellow);
  for (int16_t i = 1; i <= m.length; ++i) {
    const auto ch = static_cast<uint8_t>(m.text[static_cast<size_t>(i - 1)]);
    con.MoveCursor(LetterColumn(m, i), 1);
    if (ch != ' ') con.WriteChar(ch);
    // One code per letter: an extended key gives up its 0 here and its scan
    // code at the next letter. From the first key on, the title appears at
    // once, in this intro and in every later one.
    if (con.KeyWaiting()) {
      m.letter_delay = 0;
      con.GetKey();
    }
    if (ch != ' ') con.Pause(m.letter_delay);
  }
  con.Pause(static_cast<uint16_t>(2 * m.letter_delay));
}

void MarqueeStep(Console& con, MarqueeState& m) {
  if (m.length < 1 || m.letter_index < 1 || m.letter_index > m.length) {
    // No title to cycle (the marquee was never set): the wait keeps its pace.
    con.Pause(kStepPause);
    return;
  }
  con.SetForeground(m.colour);
  con.MoveCursor(LetterColumn(m, m.letter_index), 1);
  const auto ch = static_cast<uint8_t>(m.text[static_cast<size_t>(m.letter_index - 1)]);
  if (ch != ' ') {
    con.WriteChar(ch);
    ++m.colour;
    if (m.colour > kCycleEnd) m.colour = kCycleStart;
  }
  ++m.letter_index;
  if (m.letter_index > m.length) m.letter_index = 1;
  con.Pause(kStepPause);
}

}  // namespace zq
