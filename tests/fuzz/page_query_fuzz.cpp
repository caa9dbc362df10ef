// The page's query string parser fed any string a link can carry.
// Beyond the sanitizers: no parameter is empty, a seed written back as
// digits reads the same, and the same string parses the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/web/page_query.h"

namespace {
// A property broken: which one, then the crash libFuzzer keeps the input of.
void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: property broken\n", __FILE__, line);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view search(reinterpret_cast<const char*>(data), size);
  const zq::PageParameters parameters = zq::ParseQuery(search);
  for (const std::string& argument : parameters.arguments) Require(!argument.empty());
  if (parameters.seed)
    Require(zq::ParseQuery("seed=" + std::to_string(*parameters.seed)).seed == parameters.seed);
  const zq::PageParameters again = zq::ParseQuery(search);
  Require(again.arguments == parameters.arguments && again.seed == parameters.seed);
  return 0;
}
