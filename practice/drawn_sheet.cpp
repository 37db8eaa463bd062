#include "practice/drawn_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sumforge::practice {

std::string decimal_text(const Decimal& number) {
  // The magnitude as unsigned, so that the most negative value is written too.
  const std::uint64_t magnitude = number.scaled < 0 ? 0 - static_cast<std::uint64_t>(number.scaled)
                                                    : static_cast<std::uint64_t>(number.scaled);
  std::string digits = std::to_string(magnitude);
  const std::size_t places = number.places > 0 ? static_cast<std::size_t>(number.places) : 0;
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - places, ".");
  return number.scaled < 0 ? "-" + digits : digits;
}

std::optional<Decimal> decimal_from_text(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  const std::string_view places = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (digits.empty() || (point != std::string_view::npos && places.empty())) return std::nullopt;
  digits += places;
  // 18 digits at most, so that every one fits in 64 bits.
  const bool all_digits = std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
  if (digits.size() > 18 || !all_digits) return std::nullopt;
  const std::int64_t scaled = std::stoll(digits);
  return Decimal{negative ? -scaled : scaled, static_cast<int>(places.size())};
}

}  // namespace sumforge::practice
