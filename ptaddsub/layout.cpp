#include "ptaddsub/layout.h"

#include "frame/rows.h"

namespace sumforge::ptaddsub {

Patterns patterns_for(int decimal_places) {
  Patterns patterns;
  patterns.operand = "####,." + std::string(static_cast<std::size_t>(decimal_places), '#');
  patterns.answer = "##" + patterns.operand;
  patterns.answer_rule = std::string(patterns.operand.size() + 1, '_');
  return patterns;
}

RowPrinter::RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation, int decimal_places)
    : runtime_(runtime), problems_(problems), operation_(operation), patterns_(patterns_for(decimal_places)) {}

void RowPrinter::worksheet_row(int first) const {
  frame::RowOperands operands;
  for (int k = 0; k < 3; ++k) {
    const Problem& p = problem(first + k);
    operands[static_cast<std::size_t>(k)] = {format_number(patterns_.operand, p.first),
                                             format_number(patterns_.operand, p.second)};
  }
  frame::print_stacked_problems(runtime_, first, operands, operation_ == add ? "+" : "-", patterns_.answer_rule, 6);
}

void RowPrinter::key_row(int first) const {
  std::array<std::string, 3> answers;
  for (int k = 0; k < 3; ++k)
    answers[static_cast<std::size_t>(k)] = format_number(patterns_.answer, problem(first + k).answer);
  frame::print_answer_line(runtime_, first, answers, {1, 29, 57}, 7);
}

}  // namespace sumforge::ptaddsub
