#include "presentation/help.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/screen_services.h"
#include "presentation/marquee.h"

namespace zq {

namespace {

constexpr int kPromptColour = kYellow;
constexpr int kPromptColumn = 3;
constexpr int kPromptRow = 23;

struct HelpLine {
  int16_t row;
  int16_t column;
  std::string_view text;  // code page 437
};

// The texts are code page 437 bytes; the comments show the line-drawing
// lines as they appear on the screen.
// clang-format off
// The rules
constexpr HelpLine kPage1[] = {
    {2, 3, "The rules of the game"},
    // ─────────────────────
    {3, 3, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"},
    {4, 3, "Zanquilo is loosely based upon the popular puzzle-8. The two basic objects"},
    {5, 3, "in Zanquilo are numbers and boxes. Lets take the simplest form of the"},
    {6, 3, "puzzle, 3x3 (as shown below), to explain the rules. Note that all of the"},
    {7, 3, "boxes are numbered except one. You can slide the numbers to the empty space."},
    {8, 3, "Only numbers which are adjacent to the empty space can be moved (in this"},
    {9, 3, "case, 6 & 8). At the beginning of the game, the numbers will be randomly"},
    {10, 3, "misplaced. Your objective is to rearrange them into their each correct"},
    {11, 3, "positions."},
    //                                ┌────┬────┬────┐
    {13, 3, "                               \xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF"},
    //                                │  1 │  2 │  3 │
    {14, 3, "                               \xB3  1 \xB3  2 \xB3  3 \xB3"},
    //                                ├────┼────┼────┤
    {15, 3, "                               \xC3\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4"},
    //                                │  4 │  5 │  6 │
    {16, 3, "                               \xB3  4 \xB3  5 \xB3  6 \xB3"},
    //                                ├────┼────┼────┤
    {17, 3, "                               \xC3\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4"},
    //                                │  7 │  8 │    │
    {18, 3, "                               \xB3  7 \xB3  8 \xB3    \xB3"},
    //                                └────┴────┴──┼─┘
    {19, 3, "                               \xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC5\xC4\xD9"},
    //                  a blank space──────────────┘
    {20, 3, "                 a blank space\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9  "},
    {22, 3, "                                Sounds easy ?"},
};

// Moving the numbers
constexpr HelpLine kPage2[] = {
    {2, 3, "To move the numbers, you can use the arrow keys. A case example:"},
    {3, 3, "Initial Condition:                 1  2  3"},
    {4, 3, "                                   4     6"},
    {5, 3, "                                   7  5  8"},
    {7, 3, "If you press up, 5 will be moved up and leaves a blank on its initial"},
    {8, 3, "location."},
    {9, 3, "After you press up:               1  2  3"},
    {10, 3, "                                  4  5  6"},
    {11, 3, "                                  7     8"},
    {13, 3, "If you press left from this condition, 8 will be moved to the left"},
    {14, 3, "and leaves a blank on its initial location."},
    {15, 3, "After you press left:             1  2  3"},
    {16, 3, "                                  4  5  6"},
    {17, 3, "                                  7  8"},
    {19, 3, "Your last move has put each of the numbers in each of their correct"},
    {20, 3, "boxes and therefore you have solved the puzzle."},
};

// Chaos, levels and goal formations
constexpr HelpLine kPage3[] = {
    {2, 3, "To prevent you from solving the puzzle too fast, we proudly introduce the"},
    {3, 3, "\"chaos\" feature of Zanquilo. The computer will slightly scramble your puzzle"},
    {4, 3, "after some interval. We do mean \"slight\", as most of the time you can always"},
    {5, 3, "restore your puzzle if you move effeciently. Here, a patience in problem"},
    {6, 3, "solving is definitely required (The author himself has never solved level 5)."},
    {7, 3, "You can also play in the Practice Mode, where \"chaos\" is disactivated."},
    {9, 3, "There are 8 levels available. From level 1 (with 3x3 boxes) to level 8 (with"},
    {10, 3, "10x10 boxes). Of course 10x10 is much tougher than the sissy 3x3. You can"},
    {11, 3, "also command the computer to create a new goal formation. Normally, this is"},
    {12, 3, "considered as the correct/goal formation:"},
    {13, 3, "                                 1  2  3 "},
    {14, 3, "                                 4  5  6 "},
    {15, 3, "                                 7  8"},
    {17, 3, "The computer can randomly create a new correct/goal formation, such as:"},
    {18, 3, "            8  3  4          6  5  4          5  4  6"},
    {19, 3, "            5  1  6    or       3  8    or    1     3   and etc."},
    {20, 3, "            2     7          1  7  2          7  2  8"},
};

// The level and goal questions
constexpr HelpLine kPage4[] = {
    {2, 3, "At the beginning of the game, the computer will ask you the level you want"},
    {3, 3, "to play. The lowest level you can play is the lowest level which has not"},
    {4, 3, "been solved. A case example:"},
    {6, 3, "     You choose level 1 at the beginning of the game. After you solve it,"},
    {7, 3, "you can not choose to play level 1 again. The lowest level you can play now"},
    {8, 3, "is level 2. If you choose level 3 and solve it, the lowest level you can"},
    {9, 3, "play this time is level 4."},
    {11, 3, "Next, the computer will ask you what kind of goal formation you want to play"},
    {12, 3, "with. There are two choices, U and R. If you press U(sual), the computer"},
    {13, 3, "will set the correct formation as usual (123-456-78). If you press R(andom),"},
    {14, 3, "the computer will set the correct formation randomly. After answering these"},
    {15, 3, "questions, you are all set to play the game."},
};

// The blinking number
constexpr HelpLine kPage5[] = {
    {2, 3, "When the game is in progress, one of the numbers will blink. It is the first"},
    {3, 3, "misplaced number, for example:"},
    {5, 3, "If the correct formation is:      1  2  3"},
    {6, 3, "                                  4  5  6"},
    {7, 3, "                                  7  8"},
    {9, 3, "and your puzzle looks like this:  1  2  3"},
    {10, 3, "                                  4  8"},
    {11, 3, "                                  5  7   6"},
    {13, 3, "then 5 will blink since 1,2,3, and 4 have already placed in their correct"},
    {14, 3, "position and 5 is the next misplaced number."},
    {16, 3, "When you play with a random correct formation, the first thing you might"},
    {17, 3, "want to do is to review the correct formation. You can do this by pressing"},
    {18, 3, "F5 (View Formation), which will be explained later."},
};

// Primary keys
constexpr HelpLine kPage6[] = {
    {2, 3, "Primary keys:"},
    // ─────────────
    {3, 3, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"},
    {4, 3, "To move the numbers around, there are 3 set of keys:"},
    // ┌─────────────╥─────────────────────────────┬──────────────────────┐
    {6, 7, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"},
    // │             ║         Right Hand          │      Left Hand       │
    {7, 7, "\xB3             \xBA         Right Hand          \xB3      Left Hand       \xB3"},
    // │ Direction   ╟──────────────┬──────────────┤                      │
    {8, 7, "\xB3 Direction   \xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4                      \xB3"},
    // │             ║  Arrow keys  │ Alpha keys   │      Alpha keys      │
    {9, 7, "\xB3             \xBA  Arrow keys  \xB3 Alpha keys   \xB3      Alpha keys      \xB3"},
    // ╞═════════════╬══════════════╪══════════════╪══════════════════════╡
    {10, 7, "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5"},
    // │ Up          ║   Up Arrow   │      I       │          W           │
    {11, 7, "\xB3 Up          \xBA   Up Arrow   \xB3      I       \xB3          W           \xB3"},
    // ├─────────────╫──────────────┼──────────────┼──────────────────────┤
    {12, 7, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4"},
    // │ Left        ║  Left Arrow  │      J       │          A           │
    {13, 7, "\xB3 Left        \xBA  Left Arrow  \xB3      J       \xB3          A           \xB3"},
    // ├─────────────╫──────────────┼──────────────┼──────────────────────┤
    {14, 7, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4"},
    // │ Down        ║  Down Arrow  │      K       │          S           │
    {15, 7, "\xB3 Down        \xBA  Down Arrow  \xB3      K       \xB3          S           \xB3"},
    // ├─────────────╫──────────────┼──────────────┼──────────────────────┤
    {16, 7, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4"},
    // │ Right       ║ Right Arrow  │      L       │          D           │
    {17, 7, "\xB3 Right       \xBA Right Arrow  \xB3      L       \xB3          D           \xB3"},
    // └─────────────╨──────────────┴──────────────┴──────────────────────┘
    {18, 7, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"},
};

// Other keys
constexpr HelpLine kPage7[] = {
    {2, 3, "Other keys used in the game:"},
    // ────────────────────────────
    {3, 3, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"},
    {4, 3, "F1       - Quick Reference"},
    {5, 3, "F2       - Complete help"},
    {6, 3, "F3       - Toggle sound on/off"},
    {7, 3, "F4       - Toggle practice mode on/off"},
    {8, 3, "F5       - View the correct formation of the game"},
    {9, 3, "           When you finished, press any key to resume playing"},
    {10, 3, "F6       - Let the computer play alone until he succeed. When you"},
    {11, 3, "           are in this mode, there are several commands available:"},
    {12, 3, "           Esc              - Back to play mode"},
    {13, 3, "           +                - Move faster"},
    {14, 3, "           -                - Move slower"},
    {16, 3, "F9       - Give up/Surrender for the current puzzle"},
    {17, 3, "F10/ESC  - Quit the game and exit to DOS"},
};

// Command-line parameters
constexpr HelpLine kPage8[] = {
    {2, 3, "You can configure the sound and practice mode by using parameters on the DOS"},
    {3, 3, "prompt. Two types of parameter available:"},
    {5, 3, "NoSound    - The game starts without sound; F3 switches the sound back on."},
    {6, 3, "Practice   - Turn the practice mode on. To turn it off, press F4 (Practice"},
    {7, 3, "             Mode on/off)."},
    {9, 3, "Example of usage:"},
    {10, 3, "A>zanquilo NoSound            ==> will turn the sound off"},
    {11, 3, "A>zanquilo Practice           ==> will set the practice mode on."},
    {12, 3, "A>zanquilo nosound practice   ==> will turn the sound off and set the"},
    {13, 3, "                                  practice mode on."},
    {15, 3, "You can use either the lowercases or the uppercases for the parameters."},
};

// Credits
constexpr HelpLine kPage9[] = {
    {2, 3, "Credits and acknowledgements"},
    // ────────────────────────────
    {3, 3, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"},
    {4, 3, "Zanquilo for Linux was written by the Zanquilo developers. It was inspired by"},
    {5, 3, "the DOS original and its author. Ideas and criticism came first from its"},
    {6, 3, "players, then from the testers of this port. Zanquilo is freeware."},
    {7, 3, "The artificial intelligence concept of Zanquilo is still being developed by"},
    {8, 3, "the author. The main drawback is that \"chaos\" mode really causes a chaos in"},
    {9, 3, "the computer logic."},
    {10, 3, "Although Zanquilo is initially made for aiding children in counting, it is"},
    {11, 3, "also very challenging as a brain-teaser for adults. It is recommended to set"},
    {12, 3, "the practice mode ON for the children and OFF for the adults."},
    {13, 3, "We hope you will enjoy this game."},
    {15, 3, "Any comments and/or suggestions will be appreciated. Please send them to:"},
    {17, 3, "      The Zanquilo developers"},
    {18, 3, "      by way of the issue tracker of the Zanquilo project,"},
    {19, 3, "      naming the version shown on the bottom line of the start screen"},
    {20, 3, "      and the terminal or window you play in."},
};

// Quick reference
constexpr HelpLine kQuickReference[] = {
    {2, 3, "Quick Reference"},
    // ───────────────
    {3, 3, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"},
    {4, 3, "F1: Quick Reference               F2: Complete help"},
    {5, 3, "F3: Sound on/off                  F4: Practice on/off"},
    {6, 3, "F5: View the correct formation"},
    {7, 3, "F6: Let your computer play. Several commands available in this mode:"},
    {8, 3, "    Esc: Back to play mode."},
    {9, 3, "     + : Move faster"},
    {10, 3, "     - : Move slower."},
    {11, 3, "F9:  Give up/Surrender            F10/ESC: Quit"},
    {13, 3, "To move the numbers around, there are 3 set of keys available:"},
    // ┌─────────────╥──────────────┬─────────────┬───────────┐
    {14, 7, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"},
    // │ Up          ║   Up Arrow   │      I      │     W     │
    {15, 7, "\xB3 Up          \xBA   Up Arrow   \xB3      I      \xB3     W     \xB3"},
    // ╞═════════════╬══════════════╪═════════════╪═══════════╡
    {16, 7, "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5"},
    // │ Left        ║  Left Arrow  │      J      │     A     │
    {17, 7, "\xB3 Left        \xBA  Left Arrow  \xB3      J      \xB3     A     \xB3"},
    // ╞═════════════╬══════════════╪═════════════╪═══════════╡
    {18, 7, "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5"},
    // │ Down        ║  Down Arrow  │      K      │     S     │
    {19, 7, "\xB3 Down        \xBA  Down Arrow  \xB3      K      \xB3     S     \xB3"},
    // ╞═════════════╬══════════════╪═════════════╪═══════════╡
    {20, 7, "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5"},
    // │ Right       ║ Right Arrow  │      L      │     D     │
    {21, 7, "\xB3 Right       \xBA Right Arrow  \xB3      L      \xB3     D     \xB3"},
    // └─────────────╨──────────────┴─────────────┴───────────┘
    {22, 7, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"},
};
// clang-format on

constexpr std::span<const HelpLine> kPages[] = {kPage1, kPage2, kPage3, kPage4, kPage5,
                                                kPage6, kPage7, kPage8, kPage9};

// Inside of the start-screen frame: columns 3 to 79 of rows 2 to 23.
void BlankHelpArea(Console& con) { ClearArea(con, 2, 1, 78, 22); }

void WriteLines(Console& con, std::span<const HelpLine> lines) {
  for (const HelpLine& line : lines) WriteAt(con, line.column, line.row, line.text);
}

// The marquee cycles until Return; every other code, both halves of an
// extended key included, is read and dropped.
void AwaitReturn(Console& con, MarqueeState& marquee) {
  for (;;) {
    if (!con.KeyWaiting()) {
      MarqueeStep(con, marquee);
      continue;
    }
    if (con.GetKey() == kKeyReturn) return;
  }
}

void ShowPrompt(Console& con, std::string_view prompt) {
  con.SetForeground(kPromptColour);
  WriteAt(con, kPromptColumn, kPromptRow, prompt);
}

}  // namespace

void WaitForReturn(Console& con, MarqueeState& marquee, int help_colour) {
  ShowPrompt(con, "Press Return to continue");
  AwaitReturn(con, marquee);
  BlankHelpArea(con);
  con.SetForeground(help_colour);
}

void ShowRules(Console& con, MarqueeState& marquee, int help_colour, std::string_view prompt) {
  const std::string last_prompt(prompt.substr(0, 255));
  BlankHelpArea(con);
  con.SetForeground(help_colour);
  for (size_t page = 0; page + 1 < std::size(kPages); ++page) {
    WriteLines(con, kPages[page]);
    WaitForReturn(con, marquee, help_colour);
  }
  WriteLines(con, kPages[std::size(kPages) - 1]);
  ShowPrompt(con, last_prompt);
  // The last page stays until the caller redraws.
  AwaitReturn(con, marquee);
}

void ShowQuickReference(Console& con, MarqueeState& marquee, int help_colour) {
  BlankHelpArea(con);
  con.SetForeground(help_colour);
  WriteLines(con, kQuickReference);
  ShowPrompt(con, "Press Return to resume the game.");
  AwaitReturn(con, marquee);
}

}  // namespace zq
