// The page's query string as the game's parameters: "?nosound&practice"
// gives the words NoSound and Practice as a command line would, and
// "seed=N" fixes the random seed (as ZANQUILO_SEED does for the programs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct PageParameters {
  std::vector<std::string> arguments;
  std::optional<uint64_t> seed;
};

// `search` is location.search, with or without its leading '?'. Items are
// separated by '&', percent-decoded ('+' is a space); an item with an empty
// value ("nosound=") is its name alone. Every other item is passed on whole,
// for the game to ignore.
PageParameters ParseQuery(std::string_view search);

}  // namespace zq
