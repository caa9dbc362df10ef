// The bench programs' options: any order, --help before any run, and a bad
// value refused rather than read as something else.
#include "bench/bench_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq::bench {
namespace {

// The defaults differ from the values the tests pass, so an option that was never stored shows up:
// boards stays 200 instead of becoming 50.
struct Parsed {
  // Empty when the run may go on, otherwise the exit code: 0 after --help, 2 after a refused word.
  std::optional<int> end;
  int boards = 200;
  int64_t limit = 1'000'000;
  SizeRange sizes;
  bool wait = false;
};

Parsed Parse(std::vector<std::string> words) {
  // Stands in for the program name at argv[0]. It must go in before the pointers below are taken,
  // since inserting moves the strings they point into.
  words.insert(words.begin(), "figures");
  std::vector<char*> argv;
  argv.reserve(words.size());
  for (std::string& w : words) argv.push_back(w.data());
  Parsed p;
  p.end = ParseOptions(static_cast<int>(argv.size()), argv.data(), "usage\n",
                       {{"--boards", &p.boards},
                        {"--limit", &p.limit},
                        {"--sizes", &p.sizes},
                        {"--wait-tables", &p.wait}});
  return p;
}

TEST(BenchOptions, AnyOrderFlagsAmongValues) {
  // The flag takes no value, so it stands first, between two pairs and last: it must not swallow
  // the word after it.
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"--wait-tables", "--boards", "50", "--sizes", "4-6"},
           {"--boards", "50", "--wait-tables", "--sizes", "4-6"},
           {"--sizes", "4-6", "--boards", "50", "--wait-tables"}}) {
    const Parsed p = Parse(words);
    EXPECT_FALSE(p.end.has_value()) << words[0];
    EXPECT_EQ(p.boards, 50) << words[0];
    EXPECT_TRUE(p.wait) << words[0];
    EXPECT_EQ(p.sizes.first, 4);
    EXPECT_EQ(p.sizes.last, 6);
  }
  // A lone number sets both ends of the range, and the limit is too large for 32 bits, so it must
  // be read as 64-bit.
  const Parsed one = Parse({"--sizes", "7", "--limit", "5000000000"});
  EXPECT_EQ(one.sizes.first, 7);
  EXPECT_EQ(one.sizes.last, 7);
  EXPECT_EQ(one.limit, 5'000'000'000);
}

TEST(BenchOptions, HelpEndsAtOnceAndBadWordsAreRefused) {
  EXPECT_EQ(Parse({"--boards", "5", "--help"}).end, std::optional<int>(0));
  // A missing value, trailing letters, a zero count, a reversed range and a word without an option
  // all end alike.
  for (const auto& words : std::vector<std::vector<std::string>>{{"--bogus"},
                                                                 {"--boards"},
                                                                 {"--boards", "x"},
                                                                 {"--boards", "0"},
                                                                 {"--boards", "12x"},
                                                                 {"--sizes", "2-5"},
                                                                 {"--sizes", "6-4"},
                                                                 {"--sizes", "3-11"},
                                                                 {"50"}}) {
    // Started and collected once per case, because googletest allows a single stderr capture at a
    // time.
    testing::internal::CaptureStderr();
    const Parsed p = Parse(words);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.end, std::optional<int>(2)) << words.back();
    EXPECT_NE(said.find("usage"), std::string::npos) << words.back();
  }
}

}  // namespace
}  // namespace zq::bench
