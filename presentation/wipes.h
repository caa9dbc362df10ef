// The five screen wipes over the 40 x 25 screen and their dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zq {

class Console;

// The five effects, and kRandom, which has the dispatcher draw one of them.
enum class WipeKind : int16_t {
  kRandom = 0,
  kFromCentre = 1,
  kAcross = 2,
  kDownwards = 3,  // WipeDown
  kToSeams = 4,
  kInBlinds = 5,
};
// The five in the order a draw of RandomBelow(5) picks them.
inline constexpr std::array<WipeKind, 5> kWipeEffects = {WipeKind::kFromCentre, WipeKind::kAcross,
                                                         WipeKind::kDownwards, WipeKind::kToSeams,
                                                         WipeKind::kInBlinds};

// One of the five from the console's random source, drawn as kRandom draws
// it: for a caller that shows the same effect twice (help going and coming).
WipeKind RandomWipeKind(Console& con);

// Covers the 40 x 25 screen with `fill` in `colour` on black by effect
// `kind` (any value that names none of them: nothing), pausing between
// steps with a tone in each pause when `sound` is set.
void Wipe(Console& con, std::string_view fill, int colour, WipeKind kind, bool sound);
void WipeFromCentre(Console& con, std::string_view fill, int colour, bool sound);
void WipeAcross(Console& con, std::string_view fill, int colour, bool sound);
void WipeDown(Console& con, std::string_view fill, int colour, bool sound);
void WipeToSeams(Console& con, std::string_view fill, int colour, bool sound);
void WipeInBlinds(Console& con, std::string_view fill, int colour, bool sound);

}  // namespace zq
