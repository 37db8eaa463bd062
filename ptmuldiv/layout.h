// The printed rows of the decimal multiplication and division sheets: problems with their decimal
// points aligned, written out for working by hand, and their answers.
#pragma once

#include <string_view>

#include "frame/rows.h"
#include "ptmuldiv/generation.h"

namespace sumforge::ptmuldiv {

struct Patterns {
  std::string_view operand;  // L columns
  std::string_view answer;
};
Patterns patterns_for(int decimal_places);

// A problem's texts: operands in units of the decimal places, the answer in units of twice them.
frame::ProblemTexts problem_texts(const Problem& problem, const frame::WorksheetParameters& parameters);

frame::RowShapes row_shapes(const frame::WorksheetParameters& parameters);

}  // namespace sumforge::ptmuldiv
