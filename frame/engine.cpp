#include "frame/engine.h"

#include <algorithm>

namespace sumforge::frame {
namespace {

// Gives a reference, so the same lookup serves to store an answer and to read a value. The count
// is returned after the switch, which leaves no path without a result.
int& parameter(WorksheetParameters& parameters, Parameter which) {
  switch (which) {
    case Parameter::first_digits:
      return parameters.first_digits;
    case Parameter::second_digits:
      return parameters.second_digits;
    case Parameter::decimal_places:
      return parameters.decimal_places;
    case Parameter::problem_count:
      break;
  }
  return parameters.problem_count;
}

// The rows of a generated set, printed in the program's shapes.
SheetRows sheet_rows(Runtime& runtime, const WorksheetProgram& program, const WorksheetParameters& parameters,
                     const GeneratedSet& set, const std::string& owner_heading) {
  // The two row functions hold the runtime and the set by reference and their shapes by value: the
  // set must outlive the SheetRows, while the parameters need not.
  return {owner_heading,
          std::string(text_for(program.captions, parameters.operation)),
          set.sheet_number,
          parameters.problem_count,
          [&runtime, &set, shapes = program.row_shapes(parameters)](int first) {
            print_problem_row(runtime, shapes, set.problems, first);
          },
          [&runtime, &set, shapes = program.row_shapes(parameters)](int first) {
            print_key_row(runtime, shapes, set.problems, first);
          }};
}

// The set as the journal records it, before its bytes.
PrintedSet journal_description(const Runtime& runtime, const WorksheetProgram& program,
                               const WorksheetParameters& parameters, const GeneratedSet& set,
                               std::string_view owner_heading) {
  PrintedSet description;
  description.program = program.name;
  description.parameters = parameters;
  // Copied at this moment, so the runtime must already have the seed the set was drawn from, or
  // the record would name a different one.
  description.seed = runtime.seed();
  description.sheet = set.sheet_number;
  description.owner = owner_heading;
  return description;
}

RandomUnit random_of(Runtime& runtime) {
  return [&runtime] { return runtime.random_unit(); };
}

// The run from the parameter questions on: the questions, the work box, the set drawn and
// printed, then the main menu.
Next ask_and_print(Runtime& runtime, const WorksheetProgram& program, const std::string& owner_heading,
                   Operation operation) {
  WorksheetParameters parameters;
  parameters.operation = operation;
  for (const ParameterQuestion& question : program.questions) {
    // Prompt and verdict see the answers stored so far, so the order of the questions matters: a
    // range that depends on the first digits needs that answer in parameters already.
    const double value = ask(runtime, {question.row, question.prompt(parameters), question.input_prompt, question.kind},
                             [&](double typed) { return question.judge(typed, parameters); });
    parameter(parameters, question.sets) = static_cast<int>(value);
  }
  const SheetStyle style = program.style(operation);
  show_work_box(runtime, style.work_box_width);
  if (style.pause_before_drawing > 0) runtime.pause_steps(style.pause_before_drawing);
  // Seeding comes before the draw, and the journal record, which copies the seed and the sheet
  // number, after both; printing follows so that its bytes fall under that record.
  runtime.random_seed_from_clock();
  const GeneratedSet set = program.generate(parameters, random_of(runtime));
  runtime.begin_printed_set(journal_description(runtime, program, parameters, set, owner_heading));
  const int sheet[] = {set.sheet_number};
  runtime.printer_title(document_title(program, operation, sheet));
  print_set(runtime, style, sheet_rows(runtime, program, parameters, set, owner_heading));
  return return_to_menu(runtime);
}

bool prints(const WorksheetProgram& program, std::optional<Operation> operation) {
  return operation && std::ranges::find(program.operations, *operation) != program.operations.end();
}

// "3 or 4", as the operations' numbers are typed.
std::string operation_numbers(const std::vector<Operation>& operations) {
  std::string numbers;
  for (std::size_t index = 0; index < operations.size(); ++index) {
    if (index > 0) numbers += index + 1 == operations.size() ? " or " : ", ";
    numbers += std::to_string(operation_number(operations[index]));
  }
  return numbers;
}

}  // namespace

ParameterQuestion first_digits_question(int row, std::string prompt) {
  return {Parameter::first_digits,
          row,
          [prompt = std::move(prompt)](const WorksheetParameters&) { return prompt; },
          "# = ",
          InputKind::integer,
          [](double value, const WorksheetParameters&) {
            return judge(value, kFirstDigits.holds(value), {Verdict::read_again});
          }};
}

ParameterQuestion second_digits_question(int row, const ParameterRules& rules) {
  // The rule is copied into the range, and the range into both closures, so the question does not
  // depend on rules staying alive. With 3 as the highest value the prompt ends in "(1 - 3)".
  auto range = [second_digits = rules.second_digits](const WorksheetParameters& parameters) {
    return second_digits(parameters.first_digits, parameters.operation);
  };
  return {Parameter::second_digits,
          row,
          [range](const WorksheetParameters& parameters) {
            return "Digits of the second number: (1 - " + whole_text(range(parameters).high) + ")";
          },
          "# = ",
          InputKind::integer,
          [range](double value, const WorksheetParameters& parameters) {
            return judge(value, range(parameters).holds(value), {Verdict::read_again});
          }};
}

ParameterQuestion decimal_places_question(int row, std::string label, const ParameterRules& rules, Verdict refusal) {
  auto range = [decimal_places = rules.decimal_places](const WorksheetParameters& parameters) {
    return decimal_places(parameters.first_digits, parameters.operation);
  };
  return {Parameter::decimal_places,
          row,
          [range, label = std::move(label)](const WorksheetParameters& parameters) {
            return label + "(1 - " + whole_text(range(parameters).high) + ")";
          },
          "# = ",
          InputKind::integer,
          [range, refusal](double value, const WorksheetParameters& parameters) {
            return judge(value, range(parameters).holds(value), refusal);
          }};
}

ParameterQuestion problem_count_question(int row, std::string prompt, std::function<Verdict(double)> refusal) {
  return {Parameter::problem_count,
          row,
          [prompt = std::move(prompt)](const WorksheetParameters&) { return prompt; },
          "N = ",
          InputKind::real,
          [refusal = std::move(refusal)](double value, const WorksheetParameters&) {
            // The refusal function is called for every answer, even an accepted one, because its
            // result is an argument of judge; it must therefore cope with any value.
            return judge(value, is_problem_count(value), refusal(value));
          }};
}

Range accepted_range(const ParameterRules& rules, Parameter parameter, const WorksheetParameters& parameters) {
  switch (parameter) {
    case Parameter::first_digits:
      return kFirstDigits;
    case Parameter::second_digits:
      return rules.second_digits(parameters.first_digits, parameters.operation);
    case Parameter::decimal_places:
      return rules.decimal_places(parameters.first_digits, parameters.operation);
    case Parameter::problem_count:
      break;
  }
  return kProblemCounts;
}

std::optional<Parameter> refused_parameter(const ParameterRules& rules, const WorksheetParameters& parameters) {
  WorksheetParameters values = parameters;
  // The order of kParameters means the first digits are checked before the rules for second digits
  // and places are called with them; refused first digits end the loop at once. The values are a
  // copy because parameter() needs something it may modify.
  for (Parameter which : kParameters) {
    if (!accepted_range(rules, which, parameters).holds(parameter(values, which))) return which;
  }
  return std::nullopt;
}

bool accepts(const ParameterRules& rules, const WorksheetParameters& parameters) {
  return !refused_parameter(rules, parameters);
}

Next run_worksheet(Runtime& runtime, const WorksheetProgram& program) {
  std::optional<Operation> handed_over;
  if (!program.started_by.empty()) {
    // Checked before the owner line is read or the screen touched, so a program started without a
    // fitting operation stops before it shows anything.
    handed_over = numbered_operation(runtime.shared_block());
    if (!prints(program, handed_over)) {
      throw RuntimeFault("start it from " + std::string(program.started_by) + " (operation " +
                         operation_numbers(program.operations) + ")");
    }
  }
  const std::string owner = owner_heading(read_owner_line(runtime));
  show_first_screen(runtime, program.screen_title);
  if (handed_over) show_operation_line(runtime, text_for(program.operation_lines, *handed_over));
  const Operation operation = handed_over ? *handed_over : choose_operation(runtime, program.operation_lines);
  if (!prints(program, operation)) {
    // The number must be stored before the chain: a program with started_by set reads it back from
    // the shared block at the top of its own run_worksheet.
    runtime.shared_block() = static_cast<std::int16_t>(operation_number(operation));
    return runtime.chain_program(program.hands_over_to);
  }
  return ask_and_print(runtime, program, owner, operation);
}

// Only a reference to the description is kept, so it must live as long as the entry; one from
// described_once does.
ProgramEntry program_entry(const WorksheetProgram& program) {
  return {std::string(program.name), [&program](Runtime& runtime) { return run_worksheet(runtime, program); }};
}

std::string document_title(const WorksheetProgram& program, Operation operation, std::span<const int> sheet_numbers,
                           std::string_view label) {
  std::string_view caption = text_for(program.captions, operation);
  constexpr std::string_view kCaptionLead = " - ";
  // A caption is written to follow "MATH WORKSHEET" and may begin with " - ", which a title must
  // not start with or repeat. Label "ANSWER KEY", caption " - DIVISION" and sheet 235 give "ANSWER
  // KEY - DIVISION - SHEET # 235".
  if (caption.starts_with(kCaptionLead)) caption.remove_prefix(kCaptionLead.size());
  std::string title = label.empty() ? std::string(caption) : std::string(label) + " - " + std::string(caption);
  title += sheet_numbers.size() == 1 ? " - SHEET # " : " - SHEETS # ";
  for (std::size_t index = 0; index < sheet_numbers.size(); ++index) {
    if (index > 0) title += ", ";
    title += std::to_string(sheet_numbers[index]);
  }
  return title;
}

int sheet_number_of(const WorksheetProgram& program, std::int64_t seed) {
  const double draw = RandomDraws::draw_at(seed, static_cast<unsigned long long>(program.draws_before_sheet_number));
  return draw_sheet_number([draw] { return draw; });
}

HeadlessSet print_headless(const WorksheetProgram& program, const WorksheetParameters& parameters,
                           std::string_view owner_heading, std::int64_t seed) {
  NullServices nothing;
  return print_headless(program, parameters, owner_heading, seed, nothing);
}

HeadlessSet print_headless(const WorksheetProgram& program, const WorksheetParameters& parameters,
                           std::string_view owner_heading, std::int64_t seed, Services& services) {
  NullDisplay no_screen;
  Runtime runtime({no_screen, services}, std::string(program.name));
  runtime.random_seed(seed);
  const GeneratedSet set = program.generate(parameters, random_of(runtime));
  const SheetStyle style = program.style(parameters.operation);
  // From here the steps are those of print_set without the printer prompt, which would wait for a
  // key. The record is opened before the first byte is printed so that it holds the whole set.
  runtime.begin_printed_set(journal_description(runtime, program, parameters, set, owner_heading));
  const SheetRows printed = sheet_rows(runtime, program, parameters, set, std::string(owner_heading));
  print_worksheet_pages(runtime, style, printed);
  runtime.mark_answer_key();
  print_key_pages(runtime, style, printed);
  end_printing_run(runtime, style);
  // The record opened by begin_printed_set is what this dereference relies on; its key offset
  // comes from the mark_answer_key call between worksheet and key.
  PrintedSet journaled = *runtime.take_printed_set(true);
  return {std::move(journaled.printed), journaled.key_offset, set.sheet_number};
}

}  // namespace sumforge::frame
