/*
 * Feeds a table of query strings to ParseQuery and checks both parts of each result, so that an
 * item taken out of the argument list must turn up as the seed or be meant to vanish.
 */
#include "backends/web/page_query.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(WebPageQuery, ParametersFromTheQueryString) {
  struct Case {
    std::string search;
    std::vector<std::string> arguments;
    // Empty also when a seed was given but refused: "seed=x" then stays whole among the arguments,
    // while an accepted "seed=42" leaves them.
    std::optional<uint64_t> seed;
  };
  // Escapes count as what they decode to, so "%3D" vanishes like a bare '='; a broken one such as
  // "%zz" stays as typed.
  const std::vector<Case> cases = {
      {"", {}, std::nullopt},
      {"?", {}, std::nullopt},
      {"?nosound&practice", {"nosound", "practice"}, std::nullopt},
      {"nosound", {"nosound"}, std::nullopt},
      {"?NoSound=&Practice", {"NoSound", "Practice"}, std::nullopt},
      {"?&&practice&", {"practice"}, std::nullopt},
      {"?No%53ound", {"NoSound"}, std::nullopt},
      {"?%2Fnosound", {"/nosound"}, std::nullopt},  // not the word: the game ignores it
      {"?no+sound", {"no sound"}, std::nullopt},
      {"?bad%zz%4", {"bad%zz%4"}, std::nullopt},
      {"?seed=42&practice", {"practice"}, 42},
      {"?practice&seed=18446744073709551615",  // 20 digits: no seed, passed on
       {"practice", "seed=18446744073709551615"},
       std::nullopt},
      {"?practice&seed=1844674407370955161", {"practice"}, 1844674407370955161u},
      {"?seed=x", {"seed=x"}, std::nullopt},
      {"?nosound=1", {"nosound=1"}, std::nullopt},
      // An item of nothing but its '=' is no parameter at all.
      {"?=&nosound&%3D&=", {"nosound"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the query in a failure, since all rows share the same two checks.
    SCOPED_TRACE(c.search);
    const PageParameters p = ParseQuery(c.search);
    EXPECT_EQ(p.arguments, c.arguments);
    EXPECT_EQ(p.seed, c.seed);
  }
}

}  // namespace
}  // namespace zq
