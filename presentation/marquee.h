// The animated title of the 80-column screens, and the help text colour.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

struct GameState;

struct MarqueeState {
  std::string text;
  int16_t letter_index = 1;
  int16_t length = 0;
  int16_t colour = 9;
  int16_t base_column = 0;
  uint16_t letter_delay = 0;
};

void SetMarquee(GameState& g, const std::string& text, uint16_t letter_delay);
void SetHelpColour(GameState& g, int16_t colour);
void MarqueeIntro(GameState& g);
void MarqueeStep(GameState& g);

}  // namespace zq
