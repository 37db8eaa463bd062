#include "whole/layout.h"

#include <string>

#include "frame/frame.h"

namespace sumforge::whole {
namespace {

constexpr int kGroupWidth = 28;  // columns between the three problems of a row
constexpr int kKeyNumberColumns[] = {1, 28, 56};

std::string_view sign_of(Operation operation) {
  switch (operation) {
    case add: return "+";
    case subtract: return "-";
    case multiply: return "x";
    case divide: return ")";
  }
  return "";
}

std::string problem_number(int number) { return frame::whole_text(number) + "."; }

std::string plain_number(int value) { return number_text(value) + " "; }

}  // namespace

Patterns patterns_for(int first_digits) {
  switch (first_digits) {
    case 2: return {"###", "##,###"};
    case 3: return {"####,", "#,###,###"};
    default: return {"#,###", "###,###,###"};
  }
}

RowPrinter::RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation, int first_digits)
    : runtime_(runtime), problems_(problems), operation_(operation), patterns_(patterns_for(first_digits)) {}

void RowPrinter::worksheet_row(int first) const {
  const int width = static_cast<int>(patterns_.operand.size());
  if (operation_ == divide) {
    for (int k = 0; k < 3; ++k) {
      runtime_.printer_tab(2 + kGroupWidth * k);
      runtime_.printer_write(problem_number(first + k), LineEnd::stay);
      runtime_.printer_tab(15 + kGroupWidth * k);
      runtime_.printer_write(std::string(static_cast<std::size_t>(width + 1), '_'), LineEnd::stay);
    }
    runtime_.printer_write("");
    for (int k = 0; k < 3; ++k) {
      const Problem& p = problem(first + k);
      runtime_.printer_tab(14 - width + kGroupWidth * k);
      runtime_.printer_write(format_number(patterns_.operand, p.second) + " )" +
                                 format_number(patterns_.operand, p.first),
                             LineEnd::stay);
    }
    runtime_.printer_write("");
    for (int line = 0; line < 10; ++line) runtime_.printer_write("");
    return;
  }
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(1 + kGroupWidth * k);
    runtime_.printer_write(problem_number(first + k), LineEnd::stay);
    runtime_.printer_tab(7 + kGroupWidth * k);
    runtime_.printer_write(format_number(patterns_.operand, problem(first + k).first), LineEnd::stay);
  }
  runtime_.printer_write("");
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(6 + kGroupWidth * k);
    runtime_.printer_write(std::string(sign_of(operation_)) + format_number(patterns_.operand, problem(first + k).second),
                           LineEnd::stay);
  }
  runtime_.printer_write("");
  const std::string answer_rule = "     " + std::string(static_cast<std::size_t>(width + 2), '_');
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(1 + kGroupWidth * k);
    runtime_.printer_write(answer_rule, LineEnd::stay);
  }
  runtime_.printer_write("");
  for (int line = 0; line < 8; ++line) runtime_.printer_write("");
}

void RowPrinter::key_row(int first) const {
  if (operation_ == divide) {
    for (int k = 0; k < 3; ++k) {
      const int number = first + k;
      const Problem& p = problem(number);
      const std::string gap = number < 10 ? "  " : "   ";
      runtime_.printer_write(plain_number(number) + "." + gap + plain_number(p.answer) + "; R =" + plain_number(p.remainder),
                             LineEnd::zone);
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      runtime_.printer_tab(kKeyNumberColumns[static_cast<std::size_t>(k)]);
      runtime_.printer_write(problem_number(first + k), LineEnd::stay);
      runtime_.printer_tab(9 + kGroupWidth * k);
      runtime_.printer_write(format_number(patterns_.answer, problem(first + k).answer), LineEnd::stay);
    }
    runtime_.printer_write("");
  }
  runtime_.printer_write("");
  runtime_.printer_write("");
}

}  // namespace sumforge::whole
