#include "ptmuldiv/layout.h"

#include <string>

#include "frame/rows.h"

namespace sumforge::ptmuldiv {
namespace {

// Units over a power of ten give the double nearest the decimal; format_number lays out its
// shortest text, which is that decimal exactly.
double decimal_value(std::int64_t units, double scale) { return static_cast<double>(units) / scale; }

}  // namespace

Patterns patterns_for(int decimal_places) {
  switch (decimal_places) {
    case 1:
      return {"####,.#", "########,.##"};
    case 2:
      return {"####,.##", "########,.####"};
    default:
      return {"####,.###", "#########,.######"};
  }
}

RowPrinter::RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation, int decimal_places)
    : runtime_(runtime),
      problems_(problems),
      operation_(operation),
      patterns_(patterns_for(decimal_places)),
      scale_(static_cast<double>(power_of_ten(decimal_places))),
      answer_scale_(static_cast<double>(power_of_ten(2 * decimal_places))) {}

std::string RowPrinter::operand_text(std::int64_t units) const {
  return format_number(patterns_.operand, decimal_value(units, scale_));
}

void RowPrinter::worksheet_row(int first) const {
  frame::RowOperands operands;
  for (int k = 0; k < 3; ++k) {
    const Problem& p = problem(first + k);
    operands[static_cast<std::size_t>(k)] = {operand_text(p.first), operand_text(p.second)};
  }
  // One rule serves as the line under a multiplication and as the bar over a division.
  const std::string rule(patterns_.operand.size() + 1, '_');
  if (operation_ == divide) {
    frame::print_division_brackets(runtime_, first, operands, rule);
  } else {
    frame::print_stacked_problems(runtime_, first, operands, "x", rule, 6);
  }
}

void RowPrinter::key_row(int first) const {
  std::array<std::string, 3> answers;
  for (int k = 0; k < 3; ++k) {
    answers[static_cast<std::size_t>(k)] =
        format_number(patterns_.answer, decimal_value(problem(first + k).answer, answer_scale_));
  }
  frame::print_answer_line(runtime_, first, answers, {1, 29, 57}, 7);
}

}  // namespace sumforge::ptmuldiv
