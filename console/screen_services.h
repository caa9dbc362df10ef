// The screen services built on the console: cursor hiding, a timed tone,
// blanking a rectangle, writing at a position and direct cell writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace zq {

void HideCursor(Console& con);
void Tone(Console& con, int frequency, int duration);
// 0-based inclusive rectangle, blanked to black; cursor and colours stay.
void ClearArea(Console& con, int left, int top, int right, int bottom);
void WriteAt(Console& con, int column, int row, std::string_view text);
// Text straight into the cells from (column, row) on a screen `width` wide,
// in its own colours; cursor and colours stay; cells off the screen dropped.
void PokeString(Console& con, int column, int row, std::string_view text, int foreground,
                int background, int width);

}  // namespace zq
