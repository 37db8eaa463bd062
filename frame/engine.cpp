#include "frame/engine.h"

namespace sumforge::frame {
namespace {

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
  description.seed = runtime.seed();
  description.sheet = set.sheet_number;
  description.owner = owner_heading;
  return description;
}

RandomUnit random_of(Runtime& runtime) {
  return [&runtime] { return runtime.random_unit(); };
}

// A machine with nothing behind it: the runtime keeps the printed set's bytes itself.
class PrinterOnly : public Platform {
 public:
  void show(const ScreenModel&) override {}
  std::optional<std::string> read_key() override { throw RuntimeFault("No keyboard"); }
  void pause(long) override {}
  void program_started(std::string_view) override {}
  void printer_send(std::string_view) override {}
  void printer_end_job() override {}
  std::string last_printout() const override { return {}; }
  std::unique_ptr<ByteSource> open_file(std::string_view name) override {
    throw RuntimeFault("File not found: " + std::string(name));
  }
  int seconds_since_midnight() override { return 0; }
  std::optional<std::string> setting(std::string_view) override { return std::nullopt; }
  void restore_terminal() override {}
};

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
  for (Parameter which : kParameters) {
    if (!accepted_range(rules, which, parameters).holds(parameter(values, which))) return which;
  }
  return std::nullopt;
}

bool accepts(const ParameterRules& rules, const WorksheetParameters& parameters) {
  return !refused_parameter(rules, parameters);
}

void ask_and_print(Runtime& runtime, const WorksheetProgram& program, const std::string& owner_heading,
                   Operation operation) {
  WorksheetParameters parameters;
  parameters.operation = operation;
  for (const ParameterQuestion& question : program.questions) {
    const double value = ask(runtime, {question.row, question.prompt(parameters), question.input_prompt, question.kind},
                             [&](double typed) { return question.judge(typed, parameters); });
    parameter(parameters, question.sets) = static_cast<int>(value);
  }
  const SheetStyle style = program.style(operation);
  show_work_box(runtime, style.work_box_width);
  if (style.pause_before_drawing > 0) runtime.pause_steps(style.pause_before_drawing);
  runtime.random_seed_from_clock();
  const GeneratedSet set = program.generate(parameters, random_of(runtime));
  runtime.begin_printed_set(journal_description(runtime, program, parameters, set, owner_heading));
  const int sheet[] = {set.sheet_number};
  runtime.printer_title(document_title(program, operation, sheet));
  print_set(runtime, style, sheet_rows(runtime, program, parameters, set, owner_heading));
  return_to_menu(runtime);
}

std::string document_title(const WorksheetProgram& program, Operation operation, std::span<const int> sheet_numbers,
                           std::string_view label) {
  std::string_view caption = text_for(program.captions, operation);
  constexpr std::string_view kCaptionLead = " - ";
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
  RandomDraws draws;
  draws.seed(seed);
  draws.skip(static_cast<unsigned long long>(program.draws_before_sheet_number));
  return draw_sheet_number([&draws] { return draws.next(); });
}

HeadlessSet print_headless(const WorksheetProgram& program, const WorksheetParameters& parameters,
                           std::string_view owner_heading, std::int64_t seed) {
  PrinterOnly printer;
  Runtime runtime(printer, std::string(program.name));
  runtime.random_seed(seed);
  const GeneratedSet set = program.generate(parameters, random_of(runtime));
  const SheetStyle style = program.style(parameters.operation);
  runtime.begin_printed_set(journal_description(runtime, program, parameters, set, owner_heading));
  const SheetRows printed = sheet_rows(runtime, program, parameters, set, std::string(owner_heading));
  print_worksheet_pages(runtime, style, printed);
  runtime.mark_answer_key();
  print_key_pages(runtime, style, printed);
  end_printing_run(runtime, style);
  PrintedSet journaled = *runtime.take_printed_set(true);
  return {std::move(journaled.printed), journaled.key_offset, set.sheet_number};
}

}  // namespace sumforge::frame
