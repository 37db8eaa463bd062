/*
 * Converts operations to numbers and signs, and supplies the count check, sheet number and powers
 * of ten. Operations are mapped by position, so the sign table must keep the enum's order.
 */
#include "frame/worksheet.h"

#include <cmath>

namespace sumforge::frame {

int operation_number(Operation operation) { return static_cast<int>(operation) + 1; }

std::optional<Operation> numbered_operation(int number) {
  // Checked before the cast, so no value outside the four operations is made.
  if (number < 1 || number > 4) return std::nullopt;
  return static_cast<Operation>(number - 1);
}

std::string_view operation_sign(Operation operation) {
  constexpr std::string_view kSigns[] = {"+", "-", "x", ")"};
  return kSigns[static_cast<std::size_t>(operation)];
}

bool is_problem_count(double count) { return kProblemCounts.holds(count); }

// A draw of 0.9996 gives 999; draws below 1 keep it under 1000.
int draw_sheet_number(const RandomUnit& random) { return static_cast<int>(std::floor(1000 * random())); }

// An exponent of zero or less gives 1; 18 is the largest whose power fits.
std::int64_t power_of_ten(int exponent) {
  std::int64_t value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

}  // namespace sumforge::frame
