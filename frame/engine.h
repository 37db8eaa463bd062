// The worksheet engine: each worksheet program is one description, and the frame runs it, either
// interactively (questions, work box, printer prompt, printing run, main menu) or headless (one
// set printed from given parameters and a seed, with no screen and no pauses).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "frame/rows.h"
#include "frame/worksheet.h"

namespace sumforge::frame {

enum class Parameter { first_digits, second_digits, decimal_places, problem_count };

// One parameter question of a program: which parameter it sets, where it stands, and its prompt
// and verdict from the answers before it.
struct ParameterQuestion {
  Parameter sets;
  int row;
  std::function<std::string(const WorksheetParameters&)> prompt;
  std::string_view input_prompt;  // "# = " or "N = "
  InputKind kind = InputKind::integer;
  std::function<Verdict(double, const WorksheetParameters&)> judge;
};

// The values a program's questions accept, for anything else that takes parameters too: the first
// digits are kFirstDigits and the counts is_problem_count for every program.
struct ParameterRules {
  std::function<Range(int first_digits, Operation)> second_digits;
  std::function<Range(int first_digits, Operation)> decimal_places;  // {0, 0}: none asked
};

// The parameters in the order the questions ask them.
inline constexpr Parameter kParameters[] = {Parameter::first_digits, Parameter::second_digits,
                                            Parameter::decimal_places, Parameter::problem_count};

// The values the rules accept for `parameter`, given the parameters asked before it.
Range accepted_range(const ParameterRules& rules, Parameter parameter, const WorksheetParameters& parameters);
// The first parameter, in the questions' order, whose value the rules refuse; none when they accept
// every value of `parameters`.
std::optional<Parameter> refused_parameter(const ParameterRules& rules, const WorksheetParameters& parameters);
// Whether the rules accept every value of `parameters`.
bool accepts(const ParameterRules& rules, const WorksheetParameters& parameters);

// The questions the programs share, built on their rules. A digit question reads a refused value
// again at once; the others take a refusal (0 is always read again at once).
ParameterQuestion first_digits_question(int row, std::string prompt);
ParameterQuestion second_digits_question(int row, const ParameterRules& rules);
// The prompt is `label` and "(1 - N)" with the highest number of places.
ParameterQuestion decimal_places_question(int row, std::string label, const ParameterRules& rules, Verdict refusal);
ParameterQuestion problem_count_question(int row, std::string prompt, std::function<Verdict(double)> refusal);

struct WorksheetProgram {
  std::string_view name;          // as the suite starts it
  std::string_view screen_title;  // empty: no title and no option bar
  OperationTexts operation_lines;
  std::vector<Operation> operations;  // the ones it prints itself
  // Where the operation comes from: empty, chosen on the option bar; else the program that starts
  // this one with the operation's number in the shared block.
  std::string_view started_by;
  // The program that a chosen operation this one does not print goes to, with its number in the
  // shared block; a program whose operation is chosen and that prints fewer than all four names one.
  std::string_view hands_over_to;
  OperationTexts captions;            // after "MATH WORKSHEET" and "ANSWER KEY"
  ParameterRules rules;
  std::vector<ParameterQuestion> questions;  // in the order asked
  std::function<SheetStyle(Operation)> style;
  // The set in the program's own order of draws.
  Generation generate;
  // How many draws the set makes before the one of its sheet number.
  int draws_before_sheet_number = 0;
  std::function<RowShapes(const WorksheetParameters&)> row_shapes;
};

// The description `describe` makes, made once, on first use, and the same one after.
template <WorksheetProgram (*describe)()>
const WorksheetProgram& described_once() {
  static const WorksheetProgram program = describe();
  return program;
}

// The interactive run of a worksheet program: the owner line, the first screen and the operation
// (chosen, or handed over in the shared block), then either the program the operation is handed
// over to, or the questions, the work box, the set drawn (seeded as random_seed_from_clock seeds)
// and printed, and the main menu. A program started with no operation of its own in the shared
// block draws nothing and fails.
Next run_worksheet(Runtime& runtime, const WorksheetProgram& program);
// The program as the suite starts it: by its name, with run_worksheet.
ProgramEntry program_entry(const WorksheetProgram& program);

// The sheet number of the program's set from `seed`, without drawing the rest of the set.
int sheet_number_of(const WorksheetProgram& program, std::int64_t seed);

// One set printed with no screen and no pauses; its bytes are those that the interactive run
// prints with SUMFORGE_SEED=seed and the same answers.
struct HeadlessSet {
  std::string bytes;
  std::size_t key_offset = 0;  // where the answer key begins in `bytes`
  int sheet_number = 0;
};
// The title of a document holding the sets with these sheet numbers, such as "WHOLE NUMBER
// DIVISION - SHEET # 235" or "... - SHEETS # 235, 17", after `label` when there is one ("ANSWER KEY").
std::string document_title(const WorksheetProgram& program, Operation operation, std::span<const int> sheet_numbers,
                           std::string_view label = {});

// Printed on a NullDisplay, with the bytes sent to the printer of `services` as well.
HeadlessSet print_headless(const WorksheetProgram& program, const WorksheetParameters& parameters,
                           std::string_view owner_heading, std::int64_t seed, Services& services);
// The same with NullServices: the bytes go nowhere else.
HeadlessSet print_headless(const WorksheetProgram& program, const WorksheetParameters& parameters,
                           std::string_view owner_heading, std::int64_t seed);

}  // namespace sumforge::frame
