// The five screen wipes over the 40 x 25 screen and their dispatcher.
#pragma once

#include <cstdint>
#include <string_view>

namespace zq {

struct GameState;

void Wipe(GameState& g, std::string_view fill, int colour, int16_t kind, bool sound);
void WipeFromCentre(GameState& g, std::string_view fill, int colour, bool sound);
void WipeAcross(GameState& g, std::string_view fill, int colour, bool sound);
void WipeDown(GameState& g, std::string_view fill, int colour, bool sound);
void WipeToSeams(GameState& g, std::string_view fill, int colour, bool sound);
void WipeInBlinds(GameState& g, std::string_view fill, int colour, bool sound);

}  // namespace zq
