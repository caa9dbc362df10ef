// The nine pages of complete help and the quick reference, on the 80-column
// start-screen frame the caller has drawn. While a page waits for Return the
// title marquee keeps cycling.
#pragma once

#include <string_view>

#include "presentation/marquee.h"

namespace zq {

class Console;

// The two sets of pages a player calls up during a round: the quick
// reference (F1) and the nine pages of the rules (F2).
enum class HelpPages { kQuickReference, kRules };

// After pages 1 to 8: the prompt, a wait for Return, the area blanked.
void WaitForReturn(Console& con, MarqueeState& marquee, int help_colour);
// All nine pages; the last shows `prompt` and stays until the caller redraws.
void ShowRules(Console& con, MarqueeState& marquee, int help_colour, std::string_view prompt);
void ShowQuickReference(Console& con, MarqueeState& marquee, int help_colour);

}  // namespace zq
