/*
 * Turns one typed line into a number or text. The text kind returns at once with the line
 * untouched; the number kinds share one path: trim the spaces, take off the sign, check the first
 * character, parse, and require that parsing used up every character, so "12 3" does not convert.
 */
#include "runtime/input_conversion.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sumforge {

std::string_view trim_blanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::optional<InputValue> convert_input(std::string_view typed, InputKind kind) {
  InputValue value;
  if (kind == InputKind::text) {
    value.text = std::string(typed);
    return value;
  }
  std::string_view text = trim_blanks(typed);
  if (text.empty()) return value;
  // from_chars takes no "+" and would take "inf" and "nan"; a decimal number starts with a digit
  // or the point after its sign.
  bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  // A second sign stops here: "+-5" is now "-5", whose minus from_chars would accept.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) {
    return std::nullopt;
  }
  const char* end = text.data() + text.size();
  if (kind == InputKind::integer) {
    long whole = 0;
    auto result = std::from_chars(text.data(), end, whole);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    if (negative) whole = -whole;
    // Checked after the sign is put back, so "-32768" converts and "32768" does not.
    if (whole < std::numeric_limits<std::int16_t>::min() || whole > std::numeric_limits<std::int16_t>::max()) {
      return std::nullopt;
    }
    value.number = static_cast<double>(whole);
    return value;
  }
  double real = 0;
  auto result = std::from_chars(text.data(), end, real, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(real)) return std::nullopt;
  value.number = negative ? -real : real;
  return value;
}

}  // namespace sumforge
