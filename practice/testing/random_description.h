// Random sound descriptions of practice sheets, for the checks over many draws: every operation,
// mix, operand form, places and rule the description allows, with modest operands.
#pragma once

#include <random>

#include "practice/description.h"

namespace sumforge::practice::testing {

// A random section of the operations; `largest_digits` bounds its operands.
Section random_section(std::mt19937_64& random, std::vector<frame::Operation> operations, int largest_digits);

// A random sheet of one to three sections. It may still allow too few problems (refusal() says).
Description random_description(std::mt19937_64& random, int largest_digits = 4);

// A random sound fact drill: times or bonds, any tables, range, form, order, size and up to four
// quotas. It may still allow too few facts (refusal() says).
Description random_drill(std::mt19937_64& random);

}  // namespace sumforge::practice::testing
