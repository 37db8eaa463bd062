#include "ptmuldiv/ptmuldiv.h"

#include <cmath>

#include "frame/frame.h"
#include "ptmuldiv/generation.h"
#include "ptmuldiv/layout.h"

namespace sumforge::ptmuldiv {
namespace {

constexpr std::string_view kDateLine =
    "DATE ___/___/___ PERIOD ____ UNIT______________  NAME _________________________";

frame::Verdict within(double value, int low, int high) {
  return {value >= low && value <= high ? frame::Verdict::accept : frame::Verdict::read_again};
}

frame::Verdict judge_problem_count(double count) {
  if (count == 0) return {frame::Verdict::read_again};
  if (count < 3 || count > 100 || count != std::floor(count)) return {frame::Verdict::ask_again};
  // A count that is not a multiple of 3 also has the end of what was typed wiped.
  if (std::fmod(count, 3) != 0) return {frame::Verdict::ask_again, 65};
  return {frame::Verdict::accept};
}

frame::Verdict judge_decimal_places(double places, int bound) {
  if (places == 0) return {frame::Verdict::read_again};
  if (places < 1 || places > bound) return {frame::Verdict::ask_again, 60};
  return {frame::Verdict::accept};
}

frame::SheetStyle style_for(Operation operation) {
  frame::SheetStyle style;
  style.date_line = kDateLine;
  style.key_sheet_label = "SHEET #";
  style.blank_lines_after_key_continuation = 3;
  style.worksheet_pause_per_problem = 1800;
  style.key_pause_per_problem = 350;
  style.prompt_bar_width = 39;
  if (operation == divide) {
    style.elite_pitch = true;
    style.pica_codes_before_return_line = 1;
  }
  return style;
}

}  // namespace

void run_ptmuldiv(Runtime& runtime) {
  const int handed_over = runtime.shared_block();
  if (handed_over != multiply && handed_over != divide) {
    throw RuntimeFault("start it from PTADDSUB (operation 3 or 4)");
  }
  const auto operation = static_cast<Operation>(handed_over);

  const std::string owner_heading = frame::owner_heading(read_owner_line(runtime));
  frame::show_first_screen(runtime, "");
  frame::show_operation_line(runtime, operation == multiply ? "3. Multiply Decimals" : "4. Divide Decimals");
  const std::string caption = operation == multiply ? " - MULTIPLICATION OF DECIMALS" : " - DIVISION OF DECIMALS";

  const int first_digits = static_cast<int>(frame::ask(runtime, {4, "Digits of the first number: (2 - 4)", "# = "},
                                                       [](double value) { return within(value, 2, 4); }));
  const int second_digits = static_cast<int>(
      frame::ask(runtime, {6, "Digits of the second number: (1 - " + frame::whole_text(first_digits - 1) + ")", "# = "},
                 [&](double value) { return within(value, 1, first_digits - 1); }));
  const int count = static_cast<int>(frame::ask(
      runtime, {8, "Problems you want? (Multiples of 3 up to 99)", "N = ", InputKind::real}, judge_problem_count));
  const int places_bound = operation == divide ? 2 : 3;
  const int decimal_places = static_cast<int>(
      frame::ask(runtime, {10, "Decimal places  (1 - " + frame::whole_text(places_bound) + ")", "# = "},
                 [&](double value) { return judge_decimal_places(value, places_bound); }));

  frame::show_work_box(runtime, 39);
  runtime.pause_steps(700);
  runtime.random_seed_from_clock();
  const RandomUnit random = [&runtime] { return runtime.random_unit(); };
  const int sheet_number = static_cast<int>(std::floor(1000 * random()));
  const Pools pools = draw_pools(random, first_digits, second_digits, decimal_places);
  const std::vector<Problem> problems = generate_problems(random, pools, decimal_places, operation, count);

  const RowPrinter rows(runtime, problems, operation, decimal_places);
  frame::print_set(runtime, style_for(operation),
                   {owner_heading, caption, sheet_number, count, [&](int first) { rows.worksheet_row(first); },
                    [&](int first) { rows.key_row(first); }});
  frame::return_to_menu(runtime);
}

}  // namespace sumforge::ptmuldiv
