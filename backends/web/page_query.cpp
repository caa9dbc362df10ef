/*
 * Cuts the query at each '&' and decodes the pieces afterwards, so an escaped "%26" stays inside
 * its item. A readable seed sets the seed, the last one winning; other non-empty items become
 * arguments in order.
 */
#include "backends/web/page_query.h"

namespace zq {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view item) {
  std::string out;
  for (size_t i = 0; i < item.size(); ++i) {
    const char c = item[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < item.size() && HexDigit(item[i + 1]) >= 0 &&
               HexDigit(item[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, 'A'.
      out.push_back(static_cast<char>(HexDigit(item[i + 1]) * 16 + HexDigit(item[i + 2])));
      i += 2;
    } else {
      // A '%' without two hex digits after it, as in "50%", stays literal.
      out.push_back(c);
    }
  }
  return out;
}

std::optional<uint64_t> Number(std::string_view digits) {
  // Nineteen nines still fit in 64 bits; twenty digits could wrap round.
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

PageParameters ParseQuery(std::string_view search) {
  PageParameters parameters;
  if (!search.empty() && search.front() == '?') search.remove_prefix(1);
  while (!search.empty()) {
    const size_t end = search.find('&');
    std::string item = Decode(search.substr(0, end));
    search = end == std::string_view::npos ? std::string_view{} : search.substr(end + 1);
    // Only one '=' goes, so "seed=" turns into the plain argument "seed".
    if (!item.empty() && item.back() == '=') item.pop_back();
    if (item.empty()) continue;
    if (item.rfind("seed=", 0) == 0) {
      // A seed that fails to parse, such as "seed=-1", falls through to the arguments.
      if (auto seed = Number(std::string_view(item).substr(5))) {
        parameters.seed = seed;
        continue;
      }
    }
    parameters.arguments.push_back(item);
  }
  return parameters;
}

}  // namespace zq
