/*
 * Turns doubles into text, plain or laid out by a pattern, and text back into a double. Both ways
 * out go through to_decimal, which gives the digits and the position of the point; number_text
 * writes these as they are, while format_number has round_to round them first. to_decimal cannot
 * take inf or nan, so both deal with those before using it.
 */
#include "runtime/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace sumforge {
namespace {

// A finite value as sign, decimal digits and the position of the point within them, taken from
// the shortest text that reads back as the same double: that is the value the user sees, so
// rounding it by hand gives what a person rounding the printed number would get.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros, except a lone "0"
  int point = 0;       // digits before the point; may be negative or beyond digits.size()
};

// Splits the scientific form at its 'e'. 1234.5 is written 1.2345e+03, giving digits "12345" and
// point 4; 0.05 is 5e-02, giving "5" and point -1.
Decimal to_decimal(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  Decimal decimal;
  if (!text.empty() && text.front() == '-') {
    decimal.negative = true;
    text.remove_prefix(1);
  }
  std::size_t exponent_at = text.find('e');
  std::string_view mantissa = text.substr(0, exponent_at);
  int exponent = 0;
  std::string_view exponent_text = text.substr(exponent_at + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  for (char c : mantissa) {
    if (c != '.') decimal.digits += c;
  }
  decimal.point = exponent + 1;
  if (decimal.digits == "0") {
    decimal.point = 1;
    decimal.negative = false;
  }
  return decimal;
}

// Integer and fraction digits of |value| rounded to `places` decimals, halves away from zero.
struct Rounded {
  bool negative = false;
  std::string integer;   // at least "0"
  std::string fraction;  // exactly `places` digits
};

// Rounds the digits, not the binary value: 2.675 to 2 places gives 2.68, though the stored double
// lies slightly below 2.675. `places` must not be negative.
Rounded round_to(double value, int places) {
  Decimal decimal = to_decimal(value);
  // Digits laid out so that index `point` is the first fraction digit.
  std::string digits = decimal.digits;
  int point = decimal.point;
  // Zeros in front give the point a digit on its left: 0.05 goes from "5" with point -1 to "005"
  // with point 1.
  if (point < 1) {
    digits.insert(0, static_cast<std::size_t>(1 - point), '0');
    point = 1;
  }
  int wanted = point + places;
  if (static_cast<int>(digits.size()) < wanted) {
    digits.append(static_cast<std::size_t>(wanted - static_cast<int>(digits.size())), '0');
  }
  // The first dropped digit settles it: as halves go away from zero, later digits cannot change
  // the outcome.
  bool round_up = static_cast<int>(digits.size()) > wanted && digits[static_cast<std::size_t>(wanted)] >= '5';
  digits.resize(static_cast<std::size_t>(wanted));
  // The carry runs back through nines. 9.96 to 1 place keeps "99", which becomes "00" and runs off
  // the front, so a 1 goes in and the point moves: "100" with point 2, which is 10.0.
  if (round_up) {
    int at = wanted - 1;
    while (at >= 0 && digits[static_cast<std::size_t>(at)] == '9') {
      digits[static_cast<std::size_t>(at)] = '0';
      --at;
    }
    if (at >= 0) {
      ++digits[static_cast<std::size_t>(at)];
    } else {
      digits.insert(0, 1, '1');
      ++point;
    }
  }
  Rounded rounded;
  rounded.integer = digits.substr(0, static_cast<std::size_t>(point));
  rounded.fraction = digits.substr(static_cast<std::size_t>(point));
  std::size_t first = rounded.integer.find_first_not_of('0');
  rounded.integer = first == std::string::npos ? "0" : rounded.integer.substr(first);
  // -0.004 to 2 places comes out as 0.00, without a minus.
  bool zero = rounded.integer == "0" && rounded.fraction.find_first_not_of('0') == std::string::npos;
  rounded.negative = decimal.negative && !zero;
  return rounded;
}

std::string grouped(const std::string& integer) {
  std::string text;
  int count = 0;
  for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
    if (count > 0 && count % 3 == 0) text.insert(text.begin(), ',');
    text.insert(text.begin(), *it);
    ++count;
  }
  return text;
}

}  // namespace

// Never writes an exponent; zeros fill the gap between digits and point instead. 0.05 (digits "5",
// point -1) gets one zero after "0.", and 1500 (digits "15", point 4) gets two at the end. A space
// stands where a minus would.
std::string number_text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? " nan" : (value < 0 ? "-inf" : " inf");
  Decimal decimal = to_decimal(value);
  std::string text = decimal.negative ? "-" : " ";
  if (decimal.point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-decimal.point), '0');
    text += decimal.digits;
  } else if (decimal.point >= static_cast<int>(decimal.digits.size())) {
    text += decimal.digits;
    text.append(static_cast<std::size_t>(decimal.point - static_cast<int>(decimal.digits.size())), '0');
  } else {
    text += decimal.digits.substr(0, static_cast<std::size_t>(decimal.point));
    text += '.';
    text += decimal.digits.substr(static_cast<std::size_t>(decimal.point));
  }
  return text;
}

// In "#,###.##" the integer part has 5 positions, the comma included: 1234.5 gives "1,234.50",
// while 12345.678 needs 6 and gives "%12,345.68".
std::string format_number(std::string_view pattern, double value) {
  std::size_t point_at = pattern.find('.');
  std::string_view integer_part = pattern.substr(0, point_at);
  int integer_positions = static_cast<int>(std::count(integer_part.begin(), integer_part.end(), '#') +
                                           std::count(integer_part.begin(), integer_part.end(), ','));
  bool group = integer_part.find(',') != std::string_view::npos;
  int places = 0;
  if (point_at != std::string_view::npos) {
    std::string_view fraction_part = pattern.substr(point_at + 1);
    places = static_cast<int>(std::count(fraction_part.begin(), fraction_part.end(), '#'));
  }

  if (!std::isfinite(value)) {
    return std::isnan(value) ? "%nan" : (value < 0 ? "%-inf" : "%inf");
  }
  Rounded rounded = round_to(value, places);
  std::string integer = group ? grouped(rounded.integer) : rounded.integer;
  // Added after grouping, which would otherwise turn -123 into "-,123", and before the width
  // check, because the sign takes up a position.
  if (rounded.negative) integer.insert(0, 1, '-');
  std::string text = integer;
  if (point_at != std::string_view::npos) {
    text += '.';
    text += rounded.fraction;
  }
  if (static_cast<int>(integer.size()) > integer_positions) return "%" + text;
  text.insert(0, static_cast<std::size_t>(integer_positions - static_cast<int>(integer.size())), ' ');
  return text;
}

// Reads the number at the start and ignores what follows, so "12abc" is 12. The fixed format takes
// no exponent, so "1e5" is 1. Text that starts with no number, or with one out of range, gives 0.
double text_value(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) return 0;
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

}  // namespace sumforge
