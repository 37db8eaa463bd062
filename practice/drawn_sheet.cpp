#include "practice/drawn_sheet.h"

#include <cstdlib>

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

}  // namespace sumforge::practice
