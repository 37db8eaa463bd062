// Letters A to Z in either case, as names, settings, file endings and HTTP headers are compared:
// by no locale's rules, every other byte (UTF-8 among them) as it is.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace sumforge {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowered(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), ascii_lower);
  return lower;
}

inline bool equal_ignoring_ascii_case(std::string_view one, std::string_view other) {
  return std::ranges::equal(one, other, [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

}  // namespace sumforge
