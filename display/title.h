// Row 1 of the playfield, the blinking hint and the goal view, drawn from
// values through the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "core/board.h"
#include "display/playfield.h"

namespace zq {

// Paints row 1 in the field colour, with no title on it.
void ClearTitleBar(Console& con, int field_colour);
// Paints row 1 and writes the title centred on it, in yellow on the current
// background.
void DrawTitleBar(Console& con, int field_colour, std::string_view title);
// The title row for the mode: "Practice Mode" while practice mode is on.
void ShowModeTitle(Console& con, int field_colour, bool practice_mode);

// The hint's colours go round from blue to white.
inline constexpr int16_t kFirstHintColour = kBlue;
inline constexpr int16_t kLastHintColour = kWhite;

// The hint's own state: the number now drawn in the hint colour, and the
// colour of the next step.
struct HintBlink {
  int16_t shown_hint_tile = 0;
  int16_t hint_colour = kFirstHintColour;
};

// One step of the blinking, about 20 ms: the number shown in the hint colour
// goes back to yellow, `hint_tile` is drawn in the next colour where it lies
// on the play board. The blank (tile N*N) is never drawn.
void BlinkHint(Console& con, const BoardLayout& layout, const BoardState& play, int16_t hint_tile,
               HintBlink& blink);

// The goal in place of the play board until one key code is read, then the
// play board again.
void ShowGoal(Console& con, const BoardLayout& layout, const BoardState& goal_board,
              const BoardState& play_board, int colour);

}  // namespace zq
