/*
 * Turns problems into the texts and column positions that the row printer needs. The first
 * operand's digit count selects the number patterns, whose width also sets the length of the ruled
 * line, and division takes its own path with a bracket and a quotient with remainder.
 */
#include "whole/layout.h"

#include <string>

namespace sumforge::whole {
namespace {

std::string plain_number(int value) { return number_text(value) + " "; }

}  // namespace

Patterns patterns_for(int first_digits) {
  switch (first_digits) {
    case 2:
      return {"###", "##,###"};
    case 3:
      return {"####,", "#,###,###"};
    default:
      // Wide enough for the largest product of four-digit operands, 9999 x 9998 = 99,970,002.
      return {"#,###", "###,###,###"};
  }
}

frame::ProblemTexts problem_texts(const Problem& problem, const frame::WorksheetParameters& parameters) {
  const Patterns patterns = patterns_for(parameters.first_digits);
  frame::ProblemTexts texts{format_number(patterns.operand, problem.first),
                            format_number(patterns.operand, problem.second), "", ""};
  if (parameters.operation == Operation::divide) {
    texts.answer = plain_number(problem.answer);
    texts.remainder = plain_number(problem.remainder);
  } else {
    texts.answer = format_number(patterns.answer, problem.answer);
  }
  return texts;
}

frame::RowShapes row_shapes(const frame::WorksheetParameters& parameters) {
  const std::size_t width = patterns_for(parameters.first_digits).operand.size();
  frame::RowShapes shapes;
  if (parameters.operation == Operation::divide) {
    shapes.problems = frame::RowShapes::Problems::division_brackets;
    shapes.rule = std::string(width + 1, '_');
    shapes.answers = frame::RowShapes::Answers::quotient_and_remainder;
    return shapes;
  }
  shapes.sign = frame::operation_sign(parameters.operation);
  // Two columns longer than the operand, to cover the sign as well: two-digit problems have a
  // pattern of 3, so 5 underscores from column 6.
  shapes.rule = "     " + std::string(width + 2, '_');
  shapes.rule_column = 1;
  shapes.number_columns = {1, 28, 56};
  shapes.answer_column = 9;
  return shapes;
}

}  // namespace sumforge::whole
