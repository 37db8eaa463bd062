#include "ptaddsub/layout.h"

#include "frame/frame.h"

namespace sumforge::ptaddsub {
namespace {

constexpr int kGroupWidth = 28;  // columns between the three problems of a row

std::string problem_number(int number) { return frame::whole_text(number) + "."; }

void end_lines(Runtime& runtime, int count) {
  for (int line = 0; line < count; ++line) runtime.printer_write("");
}

}  // namespace

Patterns patterns_for(int decimal_places) {
  Patterns patterns;
  patterns.operand = "####,." + std::string(static_cast<std::size_t>(decimal_places), '#');
  patterns.answer = "##" + patterns.operand;
  patterns.answer_rule = std::string(patterns.operand.size() + 1, '_');
  return patterns;
}

RowPrinter::RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation,
                       int decimal_places)
    : runtime_(runtime), problems_(problems), operation_(operation), patterns_(patterns_for(decimal_places)) {}

void RowPrinter::worksheet_row(int first) const {
  const std::string sign = operation_ == add ? "+" : "-";
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(1 + kGroupWidth * k);
    runtime_.printer_write(problem_number(first + k), LineEnd::stay);
    runtime_.printer_tab(7 + kGroupWidth * k);
    runtime_.printer_write(format_number(patterns_.operand, problem(first + k).first), LineEnd::stay);
  }
  runtime_.printer_write("");
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(6 + kGroupWidth * k);
    runtime_.printer_write(sign + format_number(patterns_.operand, problem(first + k).second), LineEnd::stay);
  }
  runtime_.printer_write("");
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(6 + kGroupWidth * k);
    runtime_.printer_write(patterns_.answer_rule, LineEnd::stay);
  }
  runtime_.printer_write("");
  end_lines(runtime_, 8);
}

void RowPrinter::key_row(int first) const {
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(1 + kGroupWidth * k);
    runtime_.printer_write(problem_number(first + k), LineEnd::stay);
    runtime_.printer_tab(7 + kGroupWidth * k);
    runtime_.printer_write(format_number(patterns_.answer, problem(first + k).answer), LineEnd::stay);
  }
  runtime_.printer_write("");
  end_lines(runtime_, 2);
}

}  // namespace sumforge::ptaddsub
