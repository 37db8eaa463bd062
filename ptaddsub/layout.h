// The printed rows of the decimal addition and subtraction sheets, decimal points aligned.
#pragma once

#include <string>

#include "frame/rows.h"
#include "ptaddsub/generation.h"

namespace sumforge::ptaddsub {

// Fixed for a run by the decimal places (1 to 3).
struct Patterns {
  std::string operand;      // "####,." and one "#" a place
  std::string answer;       // "##" and the operand pattern
  std::string answer_rule;  // one underscore more than the operand pattern is long
};
Patterns patterns_for(int decimal_places);

// A problem's texts, laid out for its decimal places.
frame::ProblemTexts problem_texts(const Problem& problem, const frame::WorksheetParameters& parameters);

frame::RowShapes row_shapes(const frame::WorksheetParameters& parameters);

}  // namespace sumforge::ptaddsub
