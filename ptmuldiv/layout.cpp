#include "ptmuldiv/layout.h"

#include <string>

#include "frame/frame.h"

namespace sumforge::ptmuldiv {
namespace {

constexpr int kGroupWidth = 28;  // columns between the three problems of a row

std::string problem_number(int number) { return frame::whole_text(number) + "."; }

// Units over a power of ten give the double nearest the decimal; format_number lays out its
// shortest text, which is that decimal exactly.
double decimal_value(std::int64_t units, double scale) { return static_cast<double>(units) / scale; }

void print_blank_lines(Runtime& runtime, int count) {
  for (int line = 0; line < count; ++line) runtime.printer_write("");
}

}  // namespace

Patterns patterns_for(int decimal_places) {
  switch (decimal_places) {
    case 1: return {"####,.#", "########,.##"};
    case 2: return {"####,.##", "########,.####"};
    default: return {"####,.###", "#########,.######"};
  }
}

RowPrinter::RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation,
                       int decimal_places)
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
  const int width = static_cast<int>(patterns_.operand.size());
  const std::string rule(static_cast<std::size_t>(width + 1), '_');
  if (operation_ == divide) {
    for (int k = 0; k < 3; ++k) {
      runtime_.printer_tab(2 + kGroupWidth * k);
      runtime_.printer_write(problem_number(first + k), LineEnd::stay);
      runtime_.printer_tab(15 + kGroupWidth * k);
      runtime_.printer_write(rule, LineEnd::stay);
    }
    runtime_.printer_write("");
    for (int k = 0; k < 3; ++k) {
      const Problem& p = problem(first + k);
      runtime_.printer_tab(14 - width + kGroupWidth * k);
      runtime_.printer_write(operand_text(p.second) + " )" + operand_text(p.first), LineEnd::stay);
    }
    runtime_.printer_write("");
    print_blank_lines(runtime_, 10);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(1 + kGroupWidth * k);
    runtime_.printer_write(problem_number(first + k), LineEnd::stay);
    runtime_.printer_tab(7 + kGroupWidth * k);
    runtime_.printer_write(operand_text(problem(first + k).first), LineEnd::stay);
  }
  runtime_.printer_write("");
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(6 + kGroupWidth * k);
    runtime_.printer_write("x" + operand_text(problem(first + k).second), LineEnd::stay);
  }
  runtime_.printer_write("");
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(6 + kGroupWidth * k);
    runtime_.printer_write(rule, LineEnd::stay);
  }
  runtime_.printer_write("");
  print_blank_lines(runtime_, 8);
}

void RowPrinter::key_row(int first) const {
  for (int k = 0; k < 3; ++k) {
    runtime_.printer_tab(1 + kGroupWidth * k);
    runtime_.printer_write(problem_number(first + k), LineEnd::stay);
    runtime_.printer_tab(7 + kGroupWidth * k);
    runtime_.printer_write(format_number(patterns_.answer, decimal_value(problem(first + k).answer, answer_scale_)),
                           LineEnd::stay);
  }
  runtime_.printer_write("");
  print_blank_lines(runtime_, 2);
}

}  // namespace sumforge::ptmuldiv
