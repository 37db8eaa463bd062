#include "command/practice_asked.h"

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

using practice::Description;
using practice::Section;

// A description file is a few sections of text.
constexpr std::uint64_t kLargestSheetFile = std::uint64_t{1} << 20;

// The options of one section, for what refuses them.
constexpr std::string_view kSectionOptions[] = {"--first",   "--second", "--problems",   "--places",
                                                "--regroup", "--carry",  "--remainders", "--trivial",
                                                "--layout",  "--grid",   "--title"};

std::string option_of(std::string_view key) {
  if (key == "grid" || key == "places" || key == "problems" || key == "first" || key == "second" || key == "regroup" ||
      key == "carry" || key == "remainders" || key == "trivial" || key == "layout" || key == "title") {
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
      throw UsageRefusal{
          std::string(option) + " " + text + ": a number has 1 to " + std::to_string(practice::kMostDigits) + " digits",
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
      {"first", &options.first},           {"second", &options.second},
      {"regroup", &options.regroup},       {"carry", &options.carry},
      {"remainders", &options.remainders}, {"trivial", &options.trivial},
      {"layout", &options.layout},         {"title", &options.title}};
  for (const auto& [name, text] : texts) {
    if (name == setting) return text->empty() ? std::nullopt : std::optional<std::string>(*text);
  }
  if (setting == "places")
    return options.places ? std::optional<std::string>(std::to_string(*options.places)) : std::nullopt;
  if (setting == "problems") {
    return options.problems ? std::optional<std::string>(std::to_string(*options.problems)) : std::nullopt;
  }
  if (setting == "grid") return options.grid ? std::optional<std::string>("yes") : std::nullopt;
  const auto found = options.kind_options.find(setting);
  return found == options.kind_options.end() || found->second.empty() ? std::nullopt
                                                                      : std::optional<std::string>(found->second);
}

bool kind_has(const practice::ProblemKind& kind, std::string_view setting) {
  return std::ranges::any_of(kind.settings(),
                             [setting](const practice::Setting& each) { return each.name == setting; });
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
                               catalogue::either(choices) +
                               (options.kind_word.empty() ? "" : ", not " + options.kind_word),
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
    if (!given.empty() && !kind_has(kind, setting))
      throw UsageRefusal{"--" + setting + " does not go with " + name, ""};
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
  for (const auto& [given, option] : {std::pair{options.first.empty(), "--first"},
                                      {options.second.empty(), "--second"},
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

// The scaffolds the options ask for, in each section they go over: boxes in every section, carry
// boxes and place-value headers over vertical problems (carry boxes not over divisions alone).
void with_scaffolds(const PracticeOptions& options, Description& description) {
  using practice::Scaffold;
  if (options.worked_keys) {
    if (description.kind == practice::SheetKind::drill) {
      throw UsageRefusal{"--worked-keys: a drill's key has no working to show", ""};
    }
    description.worked_keys = true;
  }
  const auto given = [](const std::string& name) { return name.empty() ? std::nullopt : practice::named_boxes(name); };
  const std::optional<Scaffold> boxes = given(options.boxes);
  const std::optional<Scaffold> carry_boxes = given(options.carry_boxes);
  const std::optional<Scaffold> place_value = given(options.place_value);
  if (!boxes && !carry_boxes && !place_value) return;
  if (description.kind == practice::SheetKind::drill) {
    throw UsageRefusal{"--boxes, --carry-boxes and --place-value go with arithmetic sheets, not drills", ""};
  }
  bool carried = false;
  bool headed = false;
  for (Section& section : description.sections) {
    if (boxes) section.scaffolds.boxes = *boxes;
    if (section.layout != practice::Layout::vertical) continue;
    const bool divides_only = section.operations == std::vector<frame::Operation>{frame::Operation::divide};
    if (carry_boxes && !divides_only) {
      section.scaffolds.carry_boxes = *carry_boxes;
      carried = true;
    }
    if (place_value) {
      section.scaffolds.place_value = *place_value;
      headed = true;
    }
  }
  if (carry_boxes && !carried) {
    throw UsageRefusal{"--carry-boxes: carry boxes go over vertical addition, subtraction and multiplication", ""};
  }
  if (place_value && !headed) throw UsageRefusal{"--place-value: place-value headers go over vertical problems", ""};
}

// The description asked for, by one of the four ways, and the preset it came from.
}  // namespace

Asked asked_description(const PracticeOptions& options, Journal* journal) {
  const int ways =
      !options.operation.empty() + !options.sheet_file.empty() + !options.preset.empty() + options.like.has_value();
  if (ways != 1) {
    throw UsageRefusal{
        "make practice: give OPERATION with its options, --sheet FILE.toml, --preset NAME or "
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
      const bool given =
          (option == "--first" && !options.first.empty()) || (option == "--second" && !options.second.empty()) ||
          (option == "--problems" && options.problems) || (option == "--places" && options.places) ||
          (option == "--regroup" && !options.regroup.empty()) || (option == "--carry" && !options.carry.empty()) ||
          (option == "--remainders" && !options.remainders.empty()) ||
          (option == "--trivial" && !options.trivial.empty()) || (option == "--layout" && !options.layout.empty()) ||
          (option == "--grid" && options.grid) || (option == "--title" && !options.title.empty());
      if (given) {
        throw UsageRefusal{std::string(option) + " goes with OPERATION: a whole description has its own sections", ""};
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
  with_scaffolds(options, asked.description);
  return asked;
}

}  // namespace sumforge
