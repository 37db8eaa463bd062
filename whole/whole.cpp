#include "whole/whole.h"

#include <cmath>

#include "frame/frame.h"
#include "whole/generation.h"
#include "whole/layout.h"

namespace sumforge::whole {
namespace {

constexpr frame::OperationLines kOperationLines = {"", "1. Add Whole Numbers", "2. Subtract Whole Numbers",
                                                   "3. Multiply Whole Numbers", "4. Divide Whole Numbers"};
constexpr std::string_view kCaptions[] = {"", " - WHOLE NUMBER ADDITION", " - WHOLE NUMBER SUBTRACTION",
                                          " - WHOLE NUMBER MULTIPLICATION", " - WHOLE NUMBER DIVISION"};

constexpr std::string_view kDateLine =
    "DATE ___/___/___  PERIOD ____  UNIT_____________  NAME _________________________";

frame::Verdict within(double value, int low, int high) {
  return {value >= low && value <= high ? frame::Verdict::accept : frame::Verdict::read_again};
}

frame::Verdict judge_problem_count(double count) {
  if (count == 0) return {frame::Verdict::read_again};
  bool whole_multiple = std::floor(count / 3) * 3 == count;
  return {whole_multiple && count >= 3 && count <= 99 ? frame::Verdict::accept : frame::Verdict::clear_field};
}

frame::SheetStyle style_for(Operation operation) {
  frame::SheetStyle style;
  style.date_line = kDateLine;
  if (operation == divide) {
    style.worksheet_pause_per_problem = 1200;
    style.key_pause_per_problem = 300;
    style.elite_pitch = true;
    style.pica_codes_after_return_line = 2;
  }
  return style;
}

}  // namespace

void run_whole(Runtime& runtime) {
  const std::string owner_heading = frame::owner_heading(read_owner_line(runtime));
  frame::show_first_screen(runtime, " WHOLE NUMBERS ");
  const auto operation = static_cast<Operation>(frame::choose_operation(runtime, kOperationLines));

  const int first_digits = static_cast<int>(frame::ask(runtime, {5, "Digits of the first number: (2 - 4) ", "# = "},
                                                       [](double value) { return within(value, 2, 4); }));
  const int second_digits = static_cast<int>(
      frame::ask(runtime, {7, "Digits of the second number: (1 - " + frame::whole_text(first_digits) + ")", "# = "},
                 [&](double value) { return within(value, 1, first_digits); }));
  const int count = static_cast<int>(frame::ask(
      runtime, {9, "Problems you want? (Multiples of 3 up to 99)", "N = ", InputKind::real}, judge_problem_count));

  frame::show_work_box(runtime, 38);
  runtime.random_seed_from_clock();
  const RandomUnit random = [&runtime] { return runtime.random_unit(); };
  const int sheet_number = static_cast<int>(std::floor(1000 * random()));
  const Pools pools = draw_pools(random, first_digits, second_digits);
  const std::vector<Problem> problems = generate_problems(random, pools, first_digits, second_digits, operation, count);

  const RowPrinter rows(runtime, problems, operation, first_digits);
  frame::print_set(runtime, style_for(operation),
                   {owner_heading, std::string(kCaptions[operation]), sheet_number, count,
                    [&](int first) { rows.worksheet_row(first); }, [&](int first) { rows.key_row(first); }});
  frame::return_to_menu(runtime);
}

}  // namespace sumforge::whole
