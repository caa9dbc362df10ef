// The bench programs' options: `--name value` or `--flag`, in any order.
// `--help` prints the usage and ends with 0; an unknown option, or a value
// missing or malformed, prints the usage to standard error and ends with 2,
// before any run starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <variant>

namespace zq::bench {

// A board size range, "3-10" (or one size, "5").
struct SizeRange {
  int first = 3;
  int last = 10;
};

struct Option {
  const char* name;  // with its dashes: "--boards"
  std::variant<bool*, int*, int64_t*, SizeRange*> target;
  int least = 1;  // the smallest number taken (not for flags and ranges)
};

namespace detail {

inline bool ReadInteger(const char* text, int64_t least, int64_t& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < least) return false;
  out = v;
  return true;
}

inline bool ReadRange(const char* text, SizeRange& out) {
  int first = 0, last = 0;
  char tail = 0;
  const int n = std::sscanf(text, "%d-%d%c", &first, &last, &tail);
  if (n == 1) last = first;
  if ((n != 1 && n != 2) || first < 3 || last > 10 || first > last) return false;
  out = {first, last};
  return true;
}

}  // namespace detail

// Fills the targets from argv; an end status when the program must end now.
inline std::optional<int> ParseOptions(int argc, char** argv, const char* usage,
                                       std::initializer_list<Option> options) {
  auto refuse = [&](const char* why, const char* what) {
    std::fprintf(stderr, "%s: %s %s\n%s", argv[0], why, what, usage);
    return std::optional<int>(2);
  };
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(usage, stdout);
      return 0;
    }
    const Option* found = nullptr;
    for (const Option& o : options)
      if (!std::strcmp(argv[i], o.name)) found = &o;
    if (!found) return refuse("unknown option", argv[i]);
    if (bool* const* flag = std::get_if<bool*>(&found->target)) {
      **flag = true;
      continue;
    }
    if (i + 1 >= argc) return refuse("a value is missing after", argv[i]);
    const char* value = argv[++i];
    int64_t number = 0;
    bool good = false;
    if (SizeRange* const* range = std::get_if<SizeRange*>(&found->target)) {
      good = detail::ReadRange(value, **range);
    } else if (detail::ReadInteger(value, found->least, number)) {
      good = true;
      if (int* const* small = std::get_if<int*>(&found->target)) {
        good = number <= 1'000'000'000;
        if (good) **small = static_cast<int>(number);
      } else {
        **std::get_if<int64_t*>(&found->target) = number;
      }
    }
    if (!good) return refuse("a bad value for", found->name);
  }
  return std::nullopt;
}

}  // namespace zq::bench
