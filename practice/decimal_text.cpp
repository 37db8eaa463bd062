#include <cstdint>
#include <string>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

std::string decimal_text(const Decimal& number) {
  // The magnitude as unsigned, so that the most negative scaled value has one too.
  const bool negative = number.scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(number.scaled) : static_cast<std::uint64_t>(number.scaled);
  std::string digits = std::to_string(magnitude);
  const auto places = static_cast<std::size_t>(number.places > 0 ? number.places : 0);
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - places, 1, '.');
  return negative ? "-" + digits : digits;
}

}  // namespace sumforge::practice
