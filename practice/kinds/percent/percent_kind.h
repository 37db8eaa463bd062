// Percentages of amounts: "25% of 240", "12% of 650", the percents and amounts chosen so that each
// answer is whole or has at most the decimal places asked.
#pragma once

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

const ProblemKind& percent_kind();

}  // namespace sumforge::practice
