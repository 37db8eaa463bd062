#include "command/make_practice_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/section_kinds.h"
#include "command/command_support.h"
#include "command/file_reading.h"
#include "command/make_support.h"
#include "command/owner_file.h"
#include "command/reprint_command.h"
#include "practice/description_toml.h"
#include "practice/dump.h"
#include "practice/kinds/kinds.h"
#include "practice/sheet_language.h"
#include "printout/practice_paper.h"
#include "runtime/cp437.h"
#include "runtime/file_writer.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/class_set_order.h"
#include "service/journal_fallback.h"
#include "service/practice_set.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using practice::Description;
using practice::Section;

// A description file is a few sections of text.
constexpr std::uint64_t kLargestSheetFile = std::uint64_t{1} << 20;

struct PracticeOptions : MadeSetOutput {
  // One section on the command line: an operation, or a problem kind and its word ("missing add").
  std::string operation;
  std::string kind_word;
  // The options of the kinds' settings that no operation has, by setting.
  std::map<std::string, std::string, std::less<>> kind_options;
  std::string first;
  std::string second;
  std::optional<int> problems;
  std::optional<int> places;
  std::string regroup;
  std::string carry;
  std::string remainders;
  std::string trivial;
  std::string layout;
  bool grid = false;
  std::string title;
  // Or a whole description.
  std::string sheet_file;
  std::string preset;
  std::optional<int> like;
  std::string on;
  // What is made of it, with make's own output options.
  std::string size;
  std::string language;
  std::string decimal;
  bool compact_keys = false;
  std::string dump;
  std::optional<std::string> save_preset;
  bool force = false;
  std::optional<int> grade;
  std::string objective;
};

// The options of one section, for what refuses them.
constexpr std::string_view kSectionOptions[] = {"--first", "--second", "--problems", "--places", "--regroup",
                                                "--carry", "--remainders", "--trivial", "--layout", "--grid",
                                                "--title"};

std::string option_of(std::string_view key) {
  if (key == "grid" || key == "places" || key == "problems" || key == "first" || key == "second" ||
      key == "regroup" || key == "carry" || key == "remainders" || key == "trivial" || key == "layout" ||
      key == "title") {
    return "--" + std::string(key);
  }
  if (key == "operation") return "OPERATION";
  return std::string(key);
}

// --first and --second: D digits, or a range MIN-MAX (with the section's places where the operand
// carries them).
practice::Operand operand_of(std::string_view option, const std::string& text, int places) {
  int digits = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), digits);
  if (failure == std::errc() && end == text.data() + text.size() && !text.empty()) {
    if (digits < 1 || digits > practice::kMostDigits) {
      throw UsageRefusal{std::string(option) + " " + text + ": a number has 1 to " +
                             std::to_string(practice::kMostDigits) + " digits",
                         ""};
    }
    return practice::digits_operand(digits);
  }
  if (std::optional<practice::Operand> range = practice::operand_from_text(text, places)) return *range;
  throw UsageRefusal{std::string(option) + " " + text + ": give D digits or a range MIN-MAX" +
                         (places > 0 ? " with at most " + std::to_string(places) + " decimal places" : ""),
                     ""};
}

// The value given to the option of a kind's setting; none when it was not given.
std::optional<std::string> given_option(const PracticeOptions& options, std::string_view setting) {
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"first", &options.first},   {"second", &options.second},         {"regroup", &options.regroup},
      {"carry", &options.carry},   {"remainders", &options.remainders}, {"trivial", &options.trivial},
      {"layout", &options.layout}, {"title", &options.title}};
  for (const auto& [name, text] : texts) {
    if (name == setting) return text->empty() ? std::nullopt : std::optional<std::string>(*text);
  }
  if (setting == "places") return options.places ? std::optional<std::string>(std::to_string(*options.places)) : std::nullopt;
  if (setting == "problems") {
    return options.problems ? std::optional<std::string>(std::to_string(*options.problems)) : std::nullopt;
  }
  if (setting == "grid") return options.grid ? std::optional<std::string>("yes") : std::nullopt;
  const auto found = options.kind_options.find(setting);
  return found == options.kind_options.end() || found->second.empty() ? std::nullopt
                                                                      : std::optional<std::string>(found->second);
}

bool kind_has(const practice::ProblemKind& kind, std::string_view setting) {
  return std::ranges::any_of(kind.settings(), [setting](const practice::Setting& each) { return each.name == setting; });
}

// One section of a problem kind: its word, its settings' options and the common ones.
Description kind_section_description(const PracticeOptions& options, const practice::ProblemKind& kind) {
  const std::string name(kind.name());
  practice::KindSettings settings;
  for (const practice::Setting& setting : kind.settings()) {
    if (setting.positional) {
      if (options.kind_word.empty() || std::ranges::find(setting.choices, options.kind_word) == setting.choices.end()) {
        std::vector<std::string> choices(setting.choices.begin(), setting.choices.end());
        throw UsageRefusal{"make practice " + name + ": give its " + std::string(setting.name) + ", " +
                               catalogue::either(choices) + (options.kind_word.empty() ? "" : ", not " + options.kind_word),
                           ""};
      }
      settings[std::string(setting.name)] = options.kind_word;
    } else if (std::optional<std::string> given = given_option(options, setting.name)) {
      settings[std::string(setting.name)] = *given;
    }
  }
  for (const std::string_view option : kSectionOptions) {
    const std::string_view setting = option.substr(2);
    const bool section_wide = setting == "problems" || setting == "layout" || setting == "grid" || setting == "title";
    if (!section_wide && !kind_has(kind, setting) && given_option(options, setting)) {
      throw UsageRefusal{std::string(option) + " does not go with " + name, ""};
    }
  }
  for (const auto& [setting, given] : options.kind_options) {
    if (!given.empty() && !kind_has(kind, setting)) throw UsageRefusal{"--" + setting + " does not go with " + name, ""};
  }
  if (!options.problems) throw UsageRefusal{"--problems is needed with " + name, ""};
  Section section;
  section.operations.clear();
  section.kind = name;
  section.settings = practice::with_fallbacks(kind, std::move(settings));
  section.problems = *options.problems;
  if (!options.layout.empty()) section.layout = *practice::named_layout(options.layout);
  section.squared_paper = options.grid;
  Description description;
  description.sections = {section};
  std::optional<practice::DescriptionFault> fault = practice::description_fault(description);
  if (fault) {
    const bool positional = std::ranges::any_of(kind.settings(), [&fault](const practice::Setting& setting) {
      return setting.positional && setting.name == fault->key;
    });
    throw UsageRefusal{(positional ? name + " " + options.kind_word : "--" + fault->key) + ": " + fault->message, ""};
  }
  description.title = options.title.empty() ? kind.default_title(section.settings) : options.title;
  return description;
}

Description section_description(const PracticeOptions& options) {
  if (const practice::ProblemKind* kind = practice::problem_kind_named(options.operation)) {
    return kind_section_description(options, *kind);
  }
  if (!options.kind_word.empty()) {
    throw UsageRefusal{"make practice " + options.operation + " " + options.kind_word + ": " + options.operation +
                           " takes its options alone",
                       ""};
  }
  for (const auto& [setting, given] : options.kind_options) {
    if (!given.empty()) throw UsageRefusal{"--" + setting + " does not go with " + options.operation, ""};
  }
  for (const auto& [given, option] : {std::pair{options.first.empty(), "--first"}, {options.second.empty(), "--second"},
                                      {!options.problems.has_value(), "--problems"}}) {
    if (given) throw UsageRefusal{std::string(option) + " is needed with OPERATION", ""};
  }
  Section section;
  section.operations = {*frame::named_operation(options.operation)};
  const frame::Operation operation = section.operations.front();
  section.places = options.places.value_or(0);
  section.first = operand_of("--first", options.first, section.places);
  section.second = operand_of("--second", options.second, practice::second_has_places(operation) ? section.places : 0);
  section.problems = *options.problems;
  if (!options.regroup.empty()) section.regroup = *practice::named_regrouping(options.regroup);
  if (!options.carry.empty()) section.carry = *practice::named_carrying(options.carry);
  section.remainders = options.remainders == "yes";
  if (!options.remainders.empty() && operation != frame::Operation::divide) {
    throw UsageRefusal{"--remainders: remainders apply to divide", ""};
  }
  section.trivial = options.trivial == "yes";
  if (!options.layout.empty()) section.layout = *practice::named_layout(options.layout);
  section.squared_paper = options.grid;
  Description description;
  description.title = options.title.empty() ? std::string(catalogue::operation_label(operation)) : options.title;
  description.sections = {section};
  if (std::optional<practice::DescriptionFault> fault = practice::description_fault(description)) {
    throw UsageRefusal{option_of(fault->key) + ": " + fault->message, ""};
  }
  return description;
}

// The practice sheet journaled with that sheet number (on the day, when given).
Description like_description(Journal* journal, int sheet, const std::string& on) {
  if (!journal) throw UsageRefusal{"--like needs the journal, which is off (SUMFORGE_JOURNAL=off)", ""};
  std::int64_t id = 0;
  try {
    id = id_by_sheet(*journal, sheet, on);
  } catch (UsageRefusal& refused) {
    refused.report.insert(0, "--like " + std::to_string(sheet) + ": ");
    throw;
  }
  const std::optional<JournalEntry> entry = journal->get(id);
  std::optional<JournaledSheet> journaled = entry ? journaled_sheet(entry->set) : std::nullopt;
  if (!journaled) {
    throw UsageRefusal{"--like " + std::to_string(sheet) + ": set " + std::to_string(id) +
                           " is no practice sheet; --like takes the settings of practice sheets only",
                       ""};
  }
  return journaled->description;
}

// The description asked for, by one of the four ways, and the preset it came from.
struct Asked {
  Description description;
  std::optional<ListedPreset> preset;
};

Asked asked_description(const PracticeOptions& options, Journal* journal) {
  const int ways = !options.operation.empty() + !options.sheet_file.empty() + !options.preset.empty() +
                   options.like.has_value();
  if (ways != 1) {
    throw UsageRefusal{"make practice: give OPERATION with its options, --sheet FILE.toml, --preset NAME or "
                       "--like SHEET, one of them",
                       ""};
  }
  if (!options.on.empty() && !options.like) throw UsageRefusal{"--on DATE goes with --like SHEET", ""};
  if (options.operation.empty()) {
    for (const auto& [setting, given] : options.kind_options) {
      if (!given.empty()) {
        throw UsageRefusal{"--" + setting + " goes with OPERATION: a whole description has its own sections", ""};
      }
    }
    for (std::string_view option : kSectionOptions) {
      const bool given = (option == "--first" && !options.first.empty()) ||
                         (option == "--second" && !options.second.empty()) ||
                         (option == "--problems" && options.problems) || (option == "--places" && options.places) ||
                         (option == "--regroup" && !options.regroup.empty()) ||
                         (option == "--carry" && !options.carry.empty()) ||
                         (option == "--remainders" && !options.remainders.empty()) ||
                         (option == "--trivial" && !options.trivial.empty()) ||
                         (option == "--layout" && !options.layout.empty()) || (option == "--grid" && options.grid) ||
                         (option == "--title" && !options.title.empty());
      if (given) {
        throw UsageRefusal{std::string(option) + " goes with OPERATION: a whole description has its own sections",
                           ""};
      }
    }
  }
  Asked asked;
  if (!options.operation.empty()) {
    asked.description = section_description(options);
  } else if (!options.sheet_file.empty()) {
    std::string text;
    try {
      text = read_regular_file(options.sheet_file, kLargestSheetFile, "a sheet's description");
    } catch (UsageRefusal& refused) {
      refused.report.insert(0, "--sheet ");
      throw;
    }
    practice::DescriptionReading reading = practice::read_description(text, options.sheet_file);
    if (!reading.description) throw UsageRefusal{"--sheet " + reading.error, ""};
    asked.description = std::move(*reading.description);
  } else if (!options.preset.empty()) {
    asked.preset = preset_named(journal, "", options.preset);
    if (!asked.preset) {
      throw UsageRefusal{"--preset " + options.preset + ": no such preset (sumforge presets lists them)", ""};
    }
    asked.description = asked.preset->preset.description;
  } else {
    asked.description = like_description(journal, *options.like, options.on);
  }
  if (!options.size.empty()) asked.description.size = *practice::named_print_size(options.size);
  return asked;
}

// The locale's name for a category as the C library resolves it: LC_ALL, else the category's own
// variable, else LANG; empty when none is set.
std::string locale_name(const CommandContext& context, std::string_view category) {
  for (std::string_view variable : {std::string_view("LC_ALL"), category, std::string_view("LANG")}) {
    if (std::optional<std::string> value = context.setting(variable); value && !value->empty()) return *value;
  }
  return "";
}

// The sheet's language and decimal mark: as the options say, else as the description says, else the
// locale's (LC_MESSAGES, LC_NUMERIC); a locale that names no country's numbers leaves the mark to
// the language. Written into the description, so that the journal's copy reprints them.
void settle_sheet_language(const PracticeOptions& options, const CommandContext& context, Description& description) {
  if (!options.language.empty()) {
    description.language = practice::named_language(options.language);
  } else if (!description.language) {
    description.language =
        practice::locale_language(locale_name(context, "LC_MESSAGES")).value_or(practice::Language::en);
  }
  if (!options.decimal.empty()) {
    description.decimal = practice::named_decimal_mark(options.decimal);
  } else if (!description.decimal) {
    description.decimal = practice::locale_decimal_mark(locale_name(context, "LC_NUMERIC"))
                              .value_or(practice::language_decimal_mark(*description.language));
  }
}

// The heading in UTF-8, as the pages set it: CDE.DAT's bytes are UTF-8 or, when they are not,
// code page 437.
std::string heading_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (!next_utf8(bytes, at)) return cp437_to_utf8(bytes);
  }
  return std::string(bytes);
}

// The preset to save, named and tagged; its tags, when not given, are those of the preset it came
// from.
std::optional<practice::Preset> preset_to_save(const PracticeOptions& options, const Asked& asked, Journal* journal,
                                               const std::optional<std::string>& journal_fault) {
  if (!options.save_preset) {
    if (options.grade || !options.objective.empty()) {
      throw UsageRefusal{"--grade and --objective go with --save-preset NAME", ""};
    }
    if (options.force) throw UsageRefusal{"--force goes with --save-preset NAME", ""};
    return std::nullopt;
  }
  const std::string& name = *options.save_preset;
  if (std::string problem = saved_preset_problem(name); !problem.empty()) {
    throw UsageRefusal{(name.empty() ? "--save-preset needs a name" : "--save-preset " + name) + ": " + problem,
                       ""};
  }
  if (!journal) {
    throw UsageRefusal{"--save-preset keeps presets in the journal, which " +
                           (journal_fault ? "cannot be opened: " + *journal_fault : "is off (SUMFORGE_JOURNAL=off)"),
                       ""};
  }
  const std::optional<ListedPreset> existing = preset_named(journal, "", name);
  if (existing && existing->own && !options.force) {
    throw UsageRefusal{"--save-preset " + name + ": you have a preset of that name; give --force to "
                           "replace it, or save under another name",
                       ""};
  }
  practice::Preset preset;
  preset.name = name;
  // --grade is a US grade; without it, the preset it came from gives its curriculum and grade.
  if (!options.grade && asked.preset) preset.curriculum = asked.preset->preset.curriculum;
  preset.grade = options.grade.value_or(asked.preset ? asked.preset->preset.grade : 0);
  preset.objective = !options.objective.empty() ? options.objective
                     : asked.preset             ? asked.preset->preset.objective
                                                : asked.description.title;
  if (preset.objective.empty()) preset.objective = "own preset";
  preset.description = asked.description;
  return preset;
}

// A destination for practice sheets: a PDF file, a new one here, or a command; a raw file or
// device, which takes printer bytes only, is refused.
std::unique_ptr<PrinterDestination> document_destination(std::string_view option, const std::string& name,
                                                         const std::optional<std::string>& paper) {
  std::unique_ptr<PrinterDestination> destination = open_destination(option, name, paper);
  if (!destination->takes_documents()) {
    throw UsageRefusal{std::string(option) + " " + name +
                           ": practice sheets are typeset pages, as PDF; a raw printer file or device takes the "
                           "printer's bytes only: give FILE.pdf or |COMMAND",
                       ""};
  }
  return destination;
}

void send_document(PrinterDestination& destination, const std::string& pdf) {
  destination.send_document(pdf);
  destination.end_job();
}

std::vector<MadeSheet> made_sheets(const PracticeSet& set) {
  std::vector<MadeSheet> made;
  for (std::size_t index = 0; index < set.sheets.size(); ++index) made.push_back({set.sheets[index].sheet_number, set.seeds[index]});
  return made;
}

int make_practice(const PracticeOptions& options, CommandContext& context) {
  if (options.keys_destination && options.keys_destination->empty()) {
    throw UsageRefusal{"--keys needs a destination; leave it out to have the keys follow the sheets", ""};
  }
  const std::string keys_destination = options.keys_destination.value_or("");
  if (same_destination(options.destination, keys_destination)) {
    throw UsageRefusal{"--keys " + keys_destination + ": the keys go apart from the sheets, not to -o's " +
                           options.destination,
                       ""};
  }
  // The dump goes to a file of its own, not over the sheets, their keys or their description.
  for (const auto& [option, other] : {std::pair{"-o", &options.destination}, {"--keys", &keys_destination},
                                      {"--sheet", &options.sheet_file}}) {
    if (same_destination(*other, options.dump)) {
      throw UsageRefusal{"--dump " + options.dump + ": the dump goes apart, not to " + option + "'s " +
                             *other,
                         ""};
    }
  }
  // The journal is opened first, as presets and --like read it; its faults cost the sheets nothing
  // but their rows, and the exit status.
  std::optional<Journal> journal;
  std::optional<std::string> journal_fault;
  const std::optional<fs::path> journal_path = journal_file(context);
  try {
    if (journal_path) journal.emplace(*journal_path);
  } catch (const JournalError& fault) {
    journal_fault = fault.what();
  }
  Journal* journal_used = journal ? &*journal : nullptr;
  Asked asked = asked_description(options, journal_used);
  settle_sheet_language(options, context, asked.description);
  const std::optional<practice::Preset> saved = preset_to_save(options, asked, journal_used, journal_fault);

  PracticeOrder order;
  order.description = asked.description;
  order.copies = options.copies;
  order.compact_keys = options.compact_keys;
  order.keys_apart = !keys_destination.empty();
  if (std::optional<std::string> refused = practice_refusal(order)) throw UsageRefusal{*refused, ""};
  if (options.seed) {
    const ParsedSeed parsed = parse_seed(*options.seed);
    if (!parsed.seed) throw UsageRefusal{"--seed " + *options.seed + " " + parsed.problem, ""};
    order.seed = *parsed.seed;
  }
  if (options.owner) {
    if (options.owner->find_first_of("\r\n") != std::string::npos) {
      throw UsageRefusal{"--owner: the heading is one line", ""};
    }
    order.owner_heading = *options.owner;
  } else {
    order.owner_heading = heading_text(owner_heading_here());
  }
  const std::optional<std::string> paper = options.paper ? options.paper : context.setting("SUMFORGE_PAPER");
  try {
    order.paper = practice_paper(paper);
  } catch (const RuntimeFault& fault) {
    throw UsageRefusal{std::string(fault.what()).substr(std::string_view("Printer fault: ").size()), ""};
  }
  std::unique_ptr<PrinterDestination> sheets_printer = document_destination("-o", options.destination, paper);
  std::unique_ptr<PrinterDestination> keys_printer;
  if (order.keys_apart) keys_printer = document_destination("--keys", keys_destination, paper);
  DumpFile dump = open_dump(options.dump);
  warn_of_large_set(practice_set_size(order), context.errors);

  PracticeSet set;
  try {
    set = make_practice_set(order, journal_used);
  } catch (const JournalError& fault) {
    journal_fault = fault.what();
    journal.reset();
    journal_used = nullptr;
    set = make_practice_set(order, nullptr);
  }
  context.out << sheet_table(made_sheets(set));
  send_document(*sheets_printer, set.pupils_pdf);
  if (keys_printer) send_document(*keys_printer, set.keys_pdf);
  if (dump.writer) dump.writer->write(practice::dump_json(set.sheets));
  bool preset_saved = false;
  const Published published =
      publish_and_journal(*sheets_printer, keys_printer.get(), [&](const std::string& destination) {
        if (journal) journal_practice_set(*journal, order, set, destination);
        if (journal && saved) {
          save_preset(*journal, "", *saved, std::time(nullptr));
          preset_saved = true;
        }
      });
  if (dump.writer) dump.writer->commit();
  context.out << "Worksheets: " << printable(published.sheets) << "\n";
  if (keys_printer) context.out << "Answer keys: " << printable(published.keys) << "\n";
  if (dump.writer) context.out << "Dump: " << printable(options.dump) << "\n";
  if (preset_saved) context.out << "Preset saved: " << saved->name << "\n";
  if (published.journal_fault) journal_fault = published.journal_fault;
  if (journal_fault) {
    context.errors << "sumforge: " << not_journaled_notice("sheets are printed", printable(*journal_fault)) << "\n";
    return kExitFault;
  }
  // A journal asked off is no fault: the sheets are all that was asked for.
  if (!journal_path) context.errors << "sumforge: nothing is journaled (SUMFORGE_JOURNAL=off)\n";
  return kExitDone;
}

std::vector<std::string> names_of(std::initializer_list<std::string_view> names) { return {names.begin(), names.end()}; }

}  // namespace

CLI::App* add_practice_subcommand(CLI::App& make, const std::shared_ptr<MadeSetOutput>& output,
                                  CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<PracticeOptions>();
  CLI::App* app = make.add_subcommand(
      std::string(catalogue::described_exercise(catalogue::DescriptionType::practice_sheet).id),
      "Practice sheets: K different sheets of one description, typeset as PDF, then their keys.\n"
      "The description is one section given here (OPERATION and its options), a TOML file (--sheet), a "
      "preset (--preset; sumforge presets lists them) or a practice sheet made before (--like).");
  std::vector<std::string> operations;
  for (Operation operation : kOperations) operations.emplace_back(operation_name(operation));
  std::vector<std::string> sections = operations;
  std::vector<std::string> kinds;
  std::vector<std::string> kind_words;
  for (const catalogue::SectionKind& row : catalogue::section_kinds()) {
    if (!row.kind) continue;
    sections.emplace_back(row.name);
    kinds.emplace_back(row.name);
    for (const practice::Setting& setting : row.kind->settings()) {
      if (setting.positional) kind_words.push_back(std::string(row.name) + " " + std::string(setting.help));
    }
  }
  const std::string copies = catalogue::range_text(kCopies);
  app->add_option("OPERATION", options->operation,
                  "one section of " + catalogue::either(operations) + ", or of a kind of problem: " +
                      catalogue::either(kinds))
      ->check(CLI::IsMember(sections));
  app->add_option("KIND_SETTING", options->kind_word, "after a kind, its first setting: " + catalogue::both(kind_words));
  app->add_option("--first", options->first, "the first number (the dividend): D digits, or a range MIN-MAX")
      ->type_name("MIN-MAX|D");
  app->add_option("--second", options->second, "the second number (the divisor): D digits, or a range MIN-MAX")
      ->type_name("MIN-MAX|D");
  app->add_option("--problems", options->problems,
                  "problems in the section: 1 to " + std::to_string(practice::kMostProblems))
      ->type_name("N");
  app->add_option("--places", options->places, "decimal places, 0 to " + std::to_string(practice::kMostPlaces))
      ->type_name("P");
  app->add_option("--regroup", options->regroup,
                  "add and subtract: no column, some, every one that can, or a borrow across a zero")
      ->check(CLI::IsMember(names_of({"none", "some", "all", "across-zeros"})))
      ->type_name("none|some|all|across-zeros");
  app->add_option("--carry", options->carry, "multiply: a carry in the written method of every problem, the partial products' sum too, or in none")
      ->check(CLI::IsMember(names_of({"yes", "no"})))
      ->type_name("yes|no");
  app->add_option("--remainders", options->remainders, "divide: a remainder in every problem, or none (default)")
      ->check(CLI::IsMember(names_of({"yes", "no"})))
      ->type_name("yes|no");
  app->add_option("--trivial", options->trivial,
                  "problems a sheet usually leaves out: -0, +0, x0, x1, /1, equal numbers, a quotient of 0 "
                  "(default no)")
      ->check(CLI::IsMember(names_of({"yes", "no"})))
      ->type_name("yes|no");
  app->add_option("--layout", options->layout, "problems stacked in columns (default) or on one line")
      ->check(CLI::IsMember(names_of({"vertical", "horizontal"})))
      ->type_name("vertical|horizontal");
  app->add_flag("--grid", options->grid, "squared paper under long multiplication and division");
  // The kinds' settings that the operations' options do not give.
  for (const catalogue::SectionKind& row : catalogue::section_kinds()) {
    const practice::ProblemKind* kind = row.kind;
    if (!kind) continue;
    for (const practice::Setting& setting : kind->settings()) {
      const std::string option = "--" + std::string(setting.name);
      if (setting.positional || app->get_option_no_throw(option)) continue;
      std::vector<std::string> choices(setting.choices.begin(), setting.choices.end());
      if (setting.type == practice::SettingType::flag) choices = {"yes", "no"};
      std::string type_name = "VALUE";
      if (!choices.empty()) {
        type_name.clear();
        for (const std::string& choice : choices) type_name += (type_name.empty() ? "" : "|") + choice;
      }
      CLI::Option* added = app->add_option(option, options->kind_options[std::string(setting.name)],
                                           std::string(kind->name()) + ": " + std::string(setting.help))
                               ->type_name(type_name);
      if (!choices.empty()) added->check(CLI::IsMember(choices));
    }
  }
  app->add_option("--title", options->title, "the sheet's title (default: the operation's name)")->type_name("TEXT");
  app->add_option("--sheet", options->sheet_file, "a whole description, as TOML (see the README)")
      ->type_name("FILE.toml");
  app->add_option("--preset", options->preset, "a shipped preset or one saved with --save-preset")->type_name("NAME");
  CLI::Option* like = app->add_option("--like", options->like, "the settings of practice sheet N, from the journal")
                          ->check(CLI::Range(0, 999))
                          ->type_name("SHEET");
  app->add_option("--on", options->on, "with --like: the sheet printed on this day (YYYY-MM-DD)")
      ->check(date_check())
      ->type_name("DATE")
      ->needs(like);
  app->add_option("--size", options->size, "normal print, or large (18 points and more)")
      ->check(CLI::IsMember(names_of({"normal", "large"})))
      ->type_name("normal|large");
  app->add_option("--language", options->language,
                  "the words on the sheets and keys (default: the locale's, else en)")
      ->check(CLI::IsMember(names_of({"en", "de", "fr", "es", "nl"})))
      ->type_name("en|de|fr|es|nl");
  app->add_option("--decimal", options->decimal, "the decimal mark, 3,75 or 3.75 (default: the locale's LC_NUMERIC)")
      ->check(CLI::IsMember(names_of({"comma", "point"})))
      ->type_name("comma|point");
  app->add_option("--copies", output->copies, "how many different sheets, " + copies + " (default 1)")->type_name("K");
  app->add_option("--seed", output->seed,
                  "the seed of sheet 1, as SUMFORGE_SEED takes it (default: seeds the journal has never printed)")
      ->type_name("S");
  app->add_option("--owner", output->owner, "the heading the sheets print (default: from CDE.DAT here)")
      ->type_name("TEXT");
  app->add_option("-o", output->destination,
                  "where the sheets go: FILE.pdf or |COMMAND, which gets the PDF (default: a new "
                  "sumforge-DATE-TIME-make.pdf here)")
      ->type_name("DEST");
  app->add_option("--keys", output->keys_destination,
                  "where the answer keys go, apart from the sheets, as -o takes it (default: behind the sheets)")
      ->type_name("DEST");
  app->add_flag("--compact-keys", options->compact_keys, "one key for the set, each sheet's answers under its number");
  app->add_option("--paper", output->paper,
                  "the paper (default: SUMFORGE_PAPER, else the locale's paper, else letter)")
      ->check(CLI::IsMember({"letter", "a4"}, CLI::ignore_case))
      ->type_name("letter|a4");
  app->add_option("--dump", options->dump, "also what was drawn, as JSON")->type_name("FILE.json");
  app->add_option("--save-preset", options->save_preset, "keeps the description as your own preset")
      ->type_name("NAME");
  app->add_flag("--force", options->force, "with --save-preset: replace your own preset of that name");
  app->add_option("--grade", options->grade, "with --save-preset: the grade it is for, 0 (kindergarten) to 12")
      ->check(CLI::Range(0, practice::kHighestGrade))
      ->type_name("G");
  app->add_option("--objective", options->objective, "with --save-preset: the objective it serves")
      ->type_name("TEXT");
  app->callback([&chosen, &context, options, output] {
    chosen = [&context, options, output] {
      PracticeOptions given = *options;
      static_cast<MadeSetOutput&>(given) = *output;
      return make_practice(given, context);
    };
  });
  return app;
}

}  // namespace sumforge
