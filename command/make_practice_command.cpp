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
#include "command/practice_asked.h"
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
  // The loop moves on through `at`, which next_utf8 advances. One bad sequence makes the whole
  // text code page 437 instead of mixing the two: "Caf" followed by the byte 0x82 is not UTF-8, as
  // 0x82 cannot start a character, so it is read as "Café". An empty heading stays empty.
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
  // The seeds run parallel to the sheets: the seed at an index belongs to the sheet at the same
  // index.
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
  const auto warn = [&context](const SetSize& size) { warn_of_large_set(size, context.errors); };

  PracticeSet set;
  try {
    set = make_practice_set(order, journal_used, warn);
  } catch (const JournalError& fault) {
    journal_fault = fault.what();
    journal.reset();
    journal_used = nullptr;
    set = make_practice_set(order, nullptr, warn);
  }
  context.out << sheet_table(made_sheets(set));
  send_document(*sheets_printer, set.pupils_pdf);
  if (keys_printer) send_document(*keys_printer, set.keys_pdf);
  if (dump.writer) dump.writer->write(practice_dump(set.sheets, order.paper));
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
  const std::string scaffold_names = "never|when-regrouping|always";
  app->add_option("--boxes", options->boxes,
                  "a box for each digit of the answers and of their working, in every section (digits: always)")
      ->check(CLI::IsMember(names_of({"digits", "never", "when-regrouping", "always"})))
      ->type_name("digits|" + scaffold_names);
  app->add_option("--carry-boxes", options->carry_boxes,
                  "boxes over the columns for the carries, or marks for the borrows, in the vertical sections")
      ->check(CLI::IsMember(names_of({"never", "when-regrouping", "always"})))
      ->type_name(scaffold_names);
  app->add_option("--place-value", options->place_value, "the columns' names over the vertical sections: Th H T O . t h")
      ->check(CLI::IsMember(names_of({"never", "when-regrouping", "always"})))
      ->type_name(scaffold_names);
  app->add_flag("--worked-keys", options->worked_keys,
                "the keys show the working: carries, borrows, partial products, long division's steps");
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
