// Any double under every pattern the programs print with, and under any pattern at all. The
// first byte picks one of the suite's patterns, or one in sixteen times takes the rest of the
// input as the pattern; the next eight bytes are the double's bits.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/number_format.h"

namespace {

using sumforge::fuzz::check;

constexpr std::array<std::string_view, 15> kPatterns = {
    "###",          "####,",          "#,###",           "##,###",       "#,###,###",
    "###,###,###",  "####,.#",        "####,.##",        "####,.###",    "######,.#",
    "######,.##",   "######,.###",    "########,.##",    "########,.####", "#########,.######",
};

// The value a laid-out text shows, when it is laid out as the pattern says: blanks, then "-" when
// negative, the integer digits (no leading zeros, grouped in threes when the pattern groups) and
// the pattern's decimals.
std::optional<double> shown_value(std::string_view text, std::string_view pattern) {
  std::size_t point_at = pattern.find('.');
  bool group = pattern.substr(0, point_at).find(',') != std::string_view::npos;
  std::size_t places = point_at == std::string_view::npos ? 0 : pattern.size() - point_at - 1;
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  std::string_view integer = text.substr(0, text.find('.'));
  std::string digits;
  for (std::size_t at = 0; at < integer.size(); ++at) {
    bool comma_here = group && at > 0 && (integer.size() - at) % 4 == 0;
    if ((integer[at] == ',') != comma_here) return std::nullopt;
    if (!comma_here) digits += integer[at];
  }
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::string_view fraction = text.substr(integer.size());
  if (places > 0) {
    if (fraction.size() != places + 1 || fraction.front() != '.') return std::nullopt;
    digits += fraction;
  } else if (!fraction.empty()) {
    return std::nullopt;
  }
  double value = 0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
  if (negative && value == 0) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double value = 0;
  if (size < 1 + sizeof value) return 0;
  std::memcpy(&value, data + 1, sizeof value);

  std::string value_text = sumforge::number_text(value);
  if (std::isfinite(value)) {
    double back = 0;
    auto result = std::from_chars(value_text.data() + 1, value_text.data() + value_text.size(), back);
    if (value_text.front() == '-') back = -back;
    check(result.ec == std::errc() && back == value, "number text gives the value back");
  }

  std::size_t choice = data[0] % (kPatterns.size() + 1);
  if (choice >= kPatterns.size()) {
    std::string_view pattern(reinterpret_cast<const char*>(data) + 1 + sizeof value, size - 1 - sizeof value);
    sumforge::format_number(pattern, value);
    return 0;
  }
  std::string_view pattern = kPatterns[choice];
  std::string text = sumforge::format_number(pattern, value);
  if (!std::isfinite(value)) {
    check(text == "%nan" || text == "%inf" || text == "%-inf", "a value that is not finite is marked");
    return 0;
  }
  std::string_view laid_out = text;
  if (laid_out.starts_with('%')) {
    laid_out.remove_prefix(1);
    check(laid_out.size() > pattern.size(), "only a value too wide for its pattern is marked with %");
  } else {
    check(text.size() == pattern.size(), "a value that fits is exactly as long as its pattern");
  }
  auto shown = shown_value(laid_out, pattern);
  check(shown.has_value(), "a value is laid out as blanks, a sign, grouped digits and the decimals");
  // Rounded to the pattern's decimals: at most half a unit of the last place away.
  std::size_t point_at = pattern.find('.');
  int places = point_at == std::string_view::npos ? 0 : static_cast<int>(pattern.size() - point_at - 1);
  double half_unit = 0.5 * std::pow(10.0, -places);
  check(std::abs(*shown - value) <= half_unit * (1 + 1e-9) + std::abs(value) * 1e-15,
        "a value is shown rounded to the pattern's decimals");
  return 0;
}
