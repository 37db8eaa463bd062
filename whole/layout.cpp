#include "whole/layout.h"

#include <string>

#include "frame/rows.h"

namespace sumforge::whole {
namespace {

std::string_view sign_of(Operation operation) {
  switch (operation) {
    case add:
      return "+";
    case subtract:
      return "-";
    case multiply:
      return "x";
    case divide:
      return ")";
  }
  return "";
}

std::string plain_number(int value) { return number_text(value) + " "; }

}  // namespace

Patterns patterns_for(int first_digits) {
  switch (first_digits) {
    case 2:
      return {"###", "##,###"};
    case 3:
      return {"####,", "#,###,###"};
    default:
      return {"#,###", "###,###,###"};
  }
}

RowPrinter::RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation, int first_digits)
    : runtime_(runtime), problems_(problems), operation_(operation), patterns_(patterns_for(first_digits)) {}

void RowPrinter::worksheet_row(int first) const {
  const int width = static_cast<int>(patterns_.operand.size());
  frame::RowOperands operands;
  for (int k = 0; k < 3; ++k) {
    const Problem& p = problem(first + k);
    operands[static_cast<std::size_t>(k)] = {format_number(patterns_.operand, p.first),
                                             format_number(patterns_.operand, p.second)};
  }
  if (operation_ == divide) {
    frame::print_division_brackets(runtime_, first, operands, std::string(static_cast<std::size_t>(width + 1), '_'));
  } else {
    frame::print_stacked_problems(runtime_, first, operands, sign_of(operation_),
                                  "     " + std::string(static_cast<std::size_t>(width + 2), '_'), 1);
  }
}

void RowPrinter::key_row(int first) const {
  if (operation_ == divide) {
    for (int k = 0; k < 3; ++k) {
      const int number = first + k;
      const Problem& p = problem(number);
      const std::string gap = number < 10 ? "  " : "   ";
      runtime_.printer_write(
          plain_number(number) + "." + gap + plain_number(p.answer) + "; R =" + plain_number(p.remainder),
          LineEnd::zone);
    }
    frame::print_blank_lines(runtime_, 2);
    return;
  }
  std::array<std::string, 3> answers;
  for (int k = 0; k < 3; ++k)
    answers[static_cast<std::size_t>(k)] = format_number(patterns_.answer, problem(first + k).answer);
  frame::print_answer_line(runtime_, first, answers, {1, 28, 56}, 9);
}

}  // namespace sumforge::whole
