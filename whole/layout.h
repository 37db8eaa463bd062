// The printed rows of the whole-number sheets: problems written out for working by hand, and
// their answers.
#pragma once

#include <string_view>

#include "frame/rows.h"
#include "whole/generation.h"

namespace sumforge::whole {

struct Patterns {
  std::string_view operand;  // W columns
  std::string_view answer;   // V columns
};
Patterns patterns_for(int first_digits);

// A problem's texts, laid out for its first digit count and operation.
frame::ProblemTexts problem_texts(const Problem& problem, const frame::WorksheetParameters& parameters);

frame::RowShapes row_shapes(const frame::WorksheetParameters& parameters);

}  // namespace sumforge::whole
