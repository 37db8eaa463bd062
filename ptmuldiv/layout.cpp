#include "ptmuldiv/layout.h"

#include <string>

namespace sumforge::ptmuldiv {
namespace {

// Units over a power of ten give the double nearest the decimal; format_number lays out its
// shortest text, which is that decimal exactly.
std::string decimal_text(std::string_view pattern, std::int64_t units, int places) {
  return format_number(pattern, static_cast<double>(units) / static_cast<double>(frame::power_of_ten(places)));
}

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

frame::ProblemTexts problem_texts(const Problem& problem, const frame::WorksheetParameters& parameters) {
  const int places = parameters.decimal_places;
  const Patterns patterns = patterns_for(places);
  return {decimal_text(patterns.operand, problem.first, places), decimal_text(patterns.operand, problem.second, places),
          decimal_text(patterns.answer, problem.answer, 2 * places), ""};
}

frame::RowShapes row_shapes(const frame::WorksheetParameters& parameters) {
  frame::RowShapes shapes;
  // One rule serves as the line under a multiplication and as the bar over a division.
  shapes.rule = std::string(patterns_for(parameters.decimal_places).operand.size() + 1, '_');
  if (parameters.operation == Operation::divide) {
    shapes.problems = frame::RowShapes::Problems::division_brackets;
  } else {
    shapes.sign = frame::operation_sign(parameters.operation);
  }
  return shapes;
}

}  // namespace sumforge::ptmuldiv
