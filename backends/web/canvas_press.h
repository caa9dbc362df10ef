// A press of a mouse button on the page's canvas as a click on a text cell.
// Pure, so the table is tested natively.
#pragma once

#include <optional>

#include "console/backend.h"

namespace zq {

// What the page's pointerdown event (or a tap) says, and how the page
// fitted the canvas: each of the screen's 640 x 400 pixels drawn as `scale`
// x `scale` of the canvas's own pixels, `device_ratio` of those to the CSS
// pixel (the browser shows them at about the display's resolution).
struct CanvasPress {
  int button = 0;       // the event's `button`: 0 is the main (left) one
  double x = 0, y = 0;  // CSS pixels from the canvas's top left corner
  double device_ratio = 1;
  int scale = 1;
};

// The cell (1-based) of a screen `screen_width` columns wide under a press
// of the main button; nothing for other buttons or outside the screen.
std::optional<Click> ClickForPress(const CanvasPress& press, int screen_width);

}  // namespace zq
