#include "command/make_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "catalogue/limits.h"
#include "runtime/ascii_case.h"
#include "service/class_set.h"
#include "service/journal_fallback.h"
#include "command/command_support.h"
#include "command/make_practice_command.h"
#include "command/make_support.h"
#include "command/owner_file.h"
#include "command/pupil_make.h"
#include "runtime/cp437.h"
#include "printout/pdf_printer.h"
#include "printout/printer_choice.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

// The order as the options fill it, and the options' texts that are read into it once given.
struct MakeOptions : MadeSetOutput {
  ClassSetOrder order;
  std::string operation;
  std::string digits;
  std::optional<int> places;
  std::vector<const CLI::Option*> required;
  // What only sets of one exercise take (not a sheet for each pupil), and what `make practice` does
  // not take.
  std::vector<const CLI::Option*> exercise_only;
  std::vector<const CLI::Option*> not_for_practice;
};

std::string digits_text(const WorksheetParameters& parameters) {
  return std::to_string(parameters.first_digits) + "," + std::to_string(parameters.second_digits);
}

// One line: the option, the value given and what is allowed.
std::string refusal_report(const OrderRefusal& refused, const ClassSetOrder& order) {
  // The order is already filled when it is refused, so each message can quote the value given
  // along with the other values that its limit depends on.
  const WorksheetParameters& parameters = order.parameters;
  const std::string exercise = order.exercise + " " + std::string(operation_name(parameters.operation));
  const std::string_view field = refused.field;
  if (field == kFieldFirstDigits) {
    return "--digits " + digits_text(parameters) + ": the first number takes " + refused.allowed + " digits";
  }
  if (field == kFieldSecondDigits) {
    return "--digits " + digits_text(parameters) + ": with a first number of " +
           std::to_string(parameters.first_digits) + " digits, " + exercise + " takes " + refused.allowed +
           " digits for the second";
  }
  if (field == kFieldPlaces) {
    const std::string given = "--places " + std::to_string(parameters.decimal_places) + ": ";
    // A limit of "0" means that the exercise has no decimal places at all, so the message says
    // that instead of naming a range.
    if (refused.allowed == "0") return given + ascii_lowered(exercise_of(order)->label) + " take no places";
    return given + exercise + " with --digits " + digits_text(parameters) + " takes " + refused.allowed;
  }
  if (field == kFieldProblems) return "--problems " + std::to_string(parameters.problem_count) + ": " + refused.allowed;
  // Whatever field was not matched above is reported as --copies, so a new field in the refusals
  // needs its own branch before this line.
  return "--copies " + std::to_string(order.copies) + ": " + refused.allowed;
}

// The heading's room on a sheet: one printed line.
constexpr std::size_t kSheetColumns = 80;

// What --digits takes, from the rules: "D1 2 to 4 and D2 1 to D1 (1 to D1 - 1 for ...)".
std::string digits_allowed() {
  // Both the help text and the refusal in digits_of come from here, so the two cannot disagree
  // when the rules change.
  const catalogue::LimitSummary second =
      catalogue::summarise(frame::Parameter::second_digits, catalogue::command_line_wording());
  return "D1 " + catalogue::range_text(frame::kFirstDigits) + " and D2 " + second.widest +
         (second.narrower.empty() ? "" : " (" + second.narrower + ")");
}

// What --places takes, from the rules: "for decimals only: 1 to 3; 1 to 2 for divide, ...".
std::string places_allowed() {
  const catalogue::Wording wording = catalogue::command_line_wording();
  const catalogue::LimitSummary places = catalogue::summarise(frame::Parameter::decimal_places, wording);
  std::vector<std::string> asking;
  for (const catalogue::Exercise* exercise : places.asking) asking.push_back(wording.exercise(*exercise));
  return "for " + catalogue::either(asking) + " only: " + places.widest +
         (places.narrower.empty() ? "" : "; " + places.narrower);
}

// The two numbers of --digits D1,D2; a refusal that says what is allowed.
std::pair<int, int> digits_of(const std::string& text) {
  int numbers[2] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int index = 0; index < 2; ++index) {
    const auto [stop, failure] = std::from_chars(at, end, numbers[index]);
    const bool last = index == 1;
    // The first number must stop at a comma and the second at the end of the text. For "2,1" the
    // first pass reads 2 and steps over the comma, the second reads 1 and ends. "2" fails as its
    // end comes before a comma, and "2,1x" because text is left over. The test for the end stands
    // before the look at `*stop`. Ranges are not judged here.
    if (failure != std::errc() || stop == at || (last ? stop != end : stop == end || *stop != ',')) {
      throw UsageRefusal{"--digits " + text + ": two whole numbers are needed, as D1,D2: " + digits_allowed(), ""};
    }
    at = stop + 1;
  }
  return {numbers[0], numbers[1]};
}

// PROGRAM and OPERATION are checked once the command line is read whole, so that an option make
// lacks is refused as such and not as the PROGRAM its value would be taken for.
void check_positionals(const MakeOptions& options) {
  const std::vector<std::string> exercises = catalogue::printed_exercise_ids();
  if (std::find(exercises.begin(), exercises.end(), options.order.exercise) == exercises.end()) {
    throw UsageRefusal{"PROGRAM " + options.order.exercise + ": " + catalogue::either(exercises) +
                           " (or practice, for practice sheets)",
                       ""};
  }
  if (!named_operation(options.operation)) {
    std::vector<std::string> operations;
    for (Operation operation : kOperations) operations.emplace_back(operation_name(operation));
    throw UsageRefusal{"OPERATION " + options.operation + ": " + catalogue::either(operations), ""};
  }
}

ClassSetOrder order_of(const MakeOptions& options) {
  check_positionals(options);
  ClassSetOrder order = options.order;
  order.copies = options.copies;
  order.parameters.operation = *named_operation(options.operation);
  const auto [first_digits, second_digits] = digits_of(options.digits);
  order.parameters.first_digits = first_digits;
  order.parameters.second_digits = second_digits;
  const frame::Range places =
      frame::accepted_range(program_for(order).rules, frame::Parameter::decimal_places, order.parameters);
  const bool asks_places = places.high > 0;
  if (asks_places && !options.places) {
    throw UsageRefusal{"--places is needed for " + order.exercise + " (" + std::to_string(places.low) + " to " +
                           std::to_string(places.high) + " here)",
                       ""};
  }
  order.parameters.decimal_places = options.places.value_or(0);
  if (std::optional<OrderRefusal> refused = refusal(order)) throw UsageRefusal{refusal_report(*refused, order), ""};
  if (options.seed) {
    const ParsedSeed parsed = parse_seed(*options.seed);
    if (!parsed.seed) throw UsageRefusal{"--seed " + *options.seed + " " + parsed.problem, ""};
    order.seed = *parsed.seed;
  }
  order.owner_heading = options.owner ? text_to_cp437(plain_owner_name(*options.owner)) : owner_heading_here();
  return order;
}

std::vector<MadeSheet> made_sheets(const std::vector<ClassSetSheet>& sheets) {
  std::vector<MadeSheet> made;
  for (const ClassSetSheet& sheet : sheets) made.push_back({sheet.set.sheet_number, sheet.seed});
  return made;
}

int make_command(const MakeOptions& options, CommandContext& context) {
  // Required unless --class is given, which makes sheets of its own.
  for (const CLI::Option* option : options.required) {
    if (option->count() == 0) throw UsageRefusal{option->get_name() + " is required", ""};
  }
  if (options.keys_destination && options.keys_destination->empty()) {
    throw UsageRefusal{"--keys needs a destination; leave it out to have the keys follow each sheet", ""};
  }
  const std::string keys_destination = options.keys_destination.value_or("");
  if (same_destination(options.destination, keys_destination)) {
    throw UsageRefusal{"--keys " + keys_destination + ": the keys go apart from the sheets, not to -o's " +
                           options.destination,
                       ""};
  }
  ClassSetOrder order = order_of(options);
  // Every setting and destination is checked before anything is made.
  const std::optional<std::string> paper = options.paper ? options.paper : context.setting("SUMFORGE_PAPER");
  try {
    // The journal keeps it, for the page's PDF of the set.
    order.paper = paper_from_setting(paper) == Paper::a4 ? "a4" : "letter";
  } catch (const RuntimeFault& fault) {
    throw UsageRefusal{std::string(fault.what()).substr(std::string_view("Printer fault: ").size()), ""};
  }
  // A journal that the settings cannot place is refused now, before anything is made.
  journal_file(context);
  const bool keys_apart = !keys_destination.empty();
  std::unique_ptr<PrinterDestination> sheets_printer = open_destination("-o", options.destination, paper);
  std::unique_ptr<PrinterDestination> keys_printer;
  if (keys_apart) keys_printer = open_destination("--keys", keys_destination, paper);

  if (options.owner) {
    const std::string heading = plain_owner_name(*options.owner);
    for (const std::string& note : {missing_characters_note(heading), cut_note(heading, kSheetColumns, "The sheets will")}) {
      if (!note.empty()) context.errors << "sumforge: --owner: " << printable(note) << "\n";
    }
  }
  // The journal is opened before the sets are drawn, as it chooses the seeds when none is given; its faults cost the
  // sets nothing but their rows, and the exit status.
  std::optional<Journal> journal;
  std::optional<std::string> journal_fault;
  try {
    if (std::optional<std::filesystem::path> file = journal_file(context)) journal.emplace(*file);
  } catch (const JournalError& fault) {
    journal_fault = fault.what();
  }
  std::vector<ClassSetSheet> sheets;
  if (order.seed) {
    sheets = make_class_set(order);
  } else {
    const std::int64_t start = random_fresh_start();
    const std::vector<std::int64_t> seeds = with_journal_or_without(
        journal ? &*journal : nullptr, [&](Journal* chosen_in) { return fresh_seeds(order, chosen_in, start); },
        [&](const JournalError& fault) { journal_fault = fault.what(); });
    if (journal_fault) journal.reset();
    sheets = make_class_set(order, seeds);
  }
  context.out << sheet_table(made_sheets(sheets));
  // Set by set, so that a large class set is not held again as one stream.
  sheets_printer->set_title(class_set_title(order, sheets));
  if (keys_apart) keys_printer->set_title(class_set_title(order, sheets, "ANSWER KEY"));
  send_class_set_streams(sheets, keys_apart, [&](bool key_stream, std::string_view bytes) {
    if (!bytes.empty()) (key_stream ? *keys_printer : *sheets_printer).send(bytes);
  });
  sheets_printer->end_job();
  if (keys_apart) keys_printer->end_job();
  const Published published =
      publish_and_journal(*sheets_printer, keys_printer.get(), [&](const std::string& destination) {
        if (journal) journal_class_set(*journal, order, sheets, destination);
      });
  context.out << "Worksheets: " << printable(published.sheets) << "\n";
  if (keys_apart) context.out << "Answer keys: " << printable(published.keys) << "\n";
  if (published.journal_fault) journal_fault = published.journal_fault;
  if (journal_fault) {
    context.errors << "sumforge: " << not_journaled_notice("sets are printed", printable(*journal_fault)) << "\n";
    return kExitFault;
  }
  return kExitDone;
}

// A value that must be a whole number, before CLI11 converts it: a refusal says what is allowed.
CLI::Validator whole_number(std::string allowed) {
  // CLI11 takes an empty string as accepted and any other as the error. from_chars must use up the
  // whole text, so "12abc", "+5", an empty text and a number too large for int are all refused.
  // The range itself is left to the order's own check.
  return CLI::Validator(
      [allowed = std::move(allowed)](std::string& text) -> std::string {
        int value = 0;
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (failure == std::errc() && end == text.data() + text.size()) return {};
        return text + " is not a whole number: " + allowed;
      },
      "");
}

}  // namespace

void add_make_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<MakeOptions>();
  CLI::App* make = app.add_subcommand("make", "Class sets: K different sheets of one exercise, then their keys");
  const std::string problems = catalogue::range_text(frame::kProblemCounts);
  const std::string copies = catalogue::range_text(kCopies);
  const catalogue::LimitSummary places =
      catalogue::summarise(frame::Parameter::decimal_places, catalogue::command_line_wording());
  std::vector<std::string> operations;
  for (Operation operation : kOperations) operations.emplace_back(operation_name(operation));
  std::vector<const CLI::Option*>& not_for_practice = options->not_for_practice;
  options->required.push_back(
      make->add_option("PROGRAM", options->order.exercise, catalogue::either(catalogue::printed_exercise_ids())));
  options->required.push_back(make->add_option("OPERATION", options->operation, catalogue::either(operations)));
  options->required.push_back(
      make->add_option("--digits", options->digits, "digits of the first and the second number: " + digits_allowed())
          ->type_name("D1,D2"));
  options->required.push_back(make->add_option("--problems", options->order.parameters.problem_count, "problems a sheet: " + problems)
      ->check(whole_number(problems))
      ->type_name("N"));
  std::vector<const CLI::Option*>& exercise_only = options->exercise_only;
  exercise_only = options->required;
  exercise_only.push_back(make->add_option("--places", options->places, "decimal places, " + places_allowed())
      ->check(whole_number(catalogue::range_text(places.bounds) +
                           " decimal places, as the program's question gives for D1 and the operation"))
      ->type_name("P"));
  not_for_practice = exercise_only;
  exercise_only.push_back(make->add_option("--copies", options->copies, "how many different sheets, " + copies + " (default 1)")
      ->check(whole_number(copies))
      ->type_name("K"));
  make->add_option("--seed", options->seed, "the seed of set 1, as SUMFORGE_SEED takes it (default: seeds the journal has never printed)")
      ->type_name("S");
  make->add_option("--owner", options->owner, "the heading the sheets print (default: from CDE.DAT here)")
      ->type_name("TEXT");
  make->add_option("-o", options->destination,
                   "where the sheets go, as SUMFORGE_PRINTER takes it: FILE.pdf, |COMMAND, a raw file or device "
                   "(default: a new sumforge-DATE-TIME-make.pdf here)")
      ->type_name("DEST");
  make->add_option("--keys", options->keys_destination,
                   "where the answer keys go, apart from the sheets, as -o takes it (default: each key follows its sheet)")
      ->type_name("DEST");
  make->add_option("--paper", options->paper, "the paper of PDF pages (default: SUMFORGE_PAPER, else letter)")
      ->check(CLI::IsMember({"letter", "a4"}, CLI::ignore_case))
      ->type_name("letter|a4");
  auto pupils = std::make_shared<PupilMakeOptions>();
  for (const CLI::Option* option : add_pupil_make_options(*make, *pupils)) not_for_practice.push_back(option);
  const CLI::App* practice = add_practice_subcommand(*make, options, context, chosen);
  make->callback([&chosen, &context, options, pupils, practice] {
    // `make practice` has chosen itself; what it does not take is refused, wherever it was given.
    if (practice->parsed()) {
      const auto given = std::ranges::find_if(options->not_for_practice,
                                              [](const CLI::Option* option) { return option->count() != 0; });
      if (given == options->not_for_practice.end()) return;
      chosen = [name = (*given)->get_name()]() -> int {
        throw UsageRefusal{"make practice has no option " + name + " (see sumforge make practice --help)", ""};
      };
      return;
    }
    chosen = [&context, options, pupils] {
      if (!pupils->class_name) return make_command(*options, context);
      for (const CLI::Option* option : options->exercise_only) {
        if (option->count() != 0) {
          throw UsageRefusal{option->get_name() + " goes without --class, which makes one sheet for each pupil from "
                                                  "--preset or --sheet",
                             ""};
        }
      }
      return make_pupil_sheets_command(
          *pupils, {options->destination, options->keys_destination, options->owner, options->seed, options->paper},
          context);
    };
  });
}

}  // namespace sumforge
