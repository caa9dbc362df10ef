// The nine pages of complete help and the quick reference.
#pragma once

#include <string>

namespace zq {

struct GameState;

void WaitForReturn(GameState& g);
void ShowRules(GameState& g, const std::string& prompt);
void ShowQuickReference(GameState& g);

}  // namespace zq
