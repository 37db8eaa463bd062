/*
 * Turns a problem into number texts and gives the rows their sign and rule. Both depend on
 * patterns built from the decimal places.
 */
#include "ptaddsub/layout.h"

namespace sumforge::ptaddsub {

Patterns patterns_for(int decimal_places) {
  Patterns patterns;
  patterns.operand = "####,." + std::string(static_cast<std::size_t>(decimal_places), '#');
  // Two digits wider than an operand: 9,999.99 + 9,999.98 = 19,999.97 takes nine characters, and
  // the two-place operand pattern has eight.
  patterns.answer = "##" + patterns.operand;
  // The extra underscore runs under the sign.
  patterns.answer_rule = std::string(patterns.operand.size() + 1, '_');
  return patterns;
}

frame::ProblemTexts problem_texts(const Problem& problem, const frame::WorksheetParameters& parameters) {
  const Patterns patterns = patterns_for(parameters.decimal_places);
  return {format_number(patterns.operand, problem.first), format_number(patterns.operand, problem.second),
          format_number(patterns.answer, problem.answer), ""};
}

frame::RowShapes row_shapes(const frame::WorksheetParameters& parameters) {
  frame::RowShapes shapes;
  shapes.sign = frame::operation_sign(parameters.operation);
  shapes.rule = patterns_for(parameters.decimal_places).answer_rule;
  return shapes;
}

}  // namespace sumforge::ptaddsub
