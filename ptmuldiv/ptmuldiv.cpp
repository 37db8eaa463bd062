/*
 * Describes the worksheet program to the engine as data: what it asks, which answers it accepts,
 * how a sheet looks and which functions produce it. One description serves both operations, and
 * style_for and the rules choose the differences when given an operation. Generation and the
 * problem texts are joined into one step, with row_shapes set beside it.
 */
#include "ptmuldiv/ptmuldiv.h"

#include <cmath>

#include "ptmuldiv/generation.h"
#include "ptmuldiv/layout.h"

namespace sumforge::ptmuldiv {
namespace {

constexpr std::string_view kDateLine =
    "DATE ___/___/___ PERIOD ____ UNIT______________  NAME _________________________";

// A refused count is asked again; one of 3 to 100 that is not a multiple of 3 also has the end of
// what was typed wiped.
frame::Verdict count_refusal(double count) {
  // 2, 4.5 and 102 get the plain verdict; 10 gets past this line to the second one.
  if (count < 3 || count > 100 || count != std::floor(count)) return {frame::Verdict::ask_again};
  return {frame::Verdict::ask_again, 65};
}

frame::SheetStyle style_for(Operation operation) {
  frame::SheetStyle style;
  style.date_line = kDateLine;
  style.key_sheet_label = "SHEET #";
  style.blank_lines_after_key_continuation = 3;
  style.worksheet_pause_per_problem = 1800;
  style.key_pause_per_problem = 350;
  style.pause_before_drawing = 700;
  style.work_box_width = 39;
  if (operation == Operation::divide) {
    style.elite_pitch = true;
    style.pica_codes_before_return_line = 1;
  }
  return style;
}

frame::WorksheetProgram make_description() {
  frame::WorksheetProgram program;
  program.name = "PTMULDIV";
  program.operation_lines = {"", "", "3. Multiply Decimals", "4. Divide Decimals"};
  program.operations = {Operation::multiply, Operation::divide};
  program.started_by = "PTADDSUB";
  program.captions = {"", "", " - MULTIPLICATION OF DECIMALS", " - DIVISION OF DECIMALS"};
  program.style = style_for;
  // The second number is at least one digit shorter than the first: a first number of 2 digits
  // leaves only 1.
  program.rules.second_digits = [](int first_digits, Operation) { return frame::Range{1, first_digits - 1}; };
  program.rules.decimal_places = [](int, Operation operation) {
    return frame::Range{1, operation == Operation::divide ? 2 : 3};
  };
  // The rules are filled in before this point because the second-digits and decimal-places
  // questions are built from them.
  program.questions = {
      frame::first_digits_question(4, "Digits of the first number: (2 - 4)"),
      frame::second_digits_question(6, program.rules),
      frame::problem_count_question(8, "Problems you want? (Multiples of 3 up to 99)", count_refusal),
      frame::decimal_places_question(10, "Decimal places  ", program.rules, {frame::Verdict::ask_again, 60}),
  };
  program.generate = frame::generation(generate, problem_texts);
  program.row_shapes = row_shapes;
  return program;
}

}  // namespace

const frame::WorksheetProgram& description() { return frame::described_once<make_description>(); }

}  // namespace sumforge::ptmuldiv
