#include "serve/practice_form.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "practice/kinds/kinds.h"
#include "practice/sheet_language.h"
#include "serve/practice_kind_values.h"
#include "runtime/cp437.h"

namespace sumforge {
namespace {

using practice::Section;

// Hidden in the form: the seed its preview drew sheet 1 from.
constexpr std::string_view kFirstSeedField = "first_seed";
constexpr std::array<std::string_view, 10> kSheetFields = {"kind",     "title",   "size",         "copies",
                                                           "owner",    "paper",   "language",     "decimal",
                                                           "compact_keys", "worked_keys"};
constexpr std::array<std::string_view, 12> kSectionTexts = {
    "first", "second", "places", "problems", "instruction", "layout", "regroup", "carry", "remainders",
    "boxes", "carry_boxes", "place_value"};
// Left out by a form or an address from before the scaffolds: none.
constexpr std::array<std::string_view, 3> kScaffoldFields = {"boxes", "carry_boxes", "place_value"};
constexpr std::array<std::string_view, 2> kSectionTicks = {"grid", "trivial"};
constexpr std::array<std::string_view, 8> kDrillFields = {"drill_pool",  "drill_tables",   "drill_facts",
                                                          "drill_form",  "drill_order",    "drill_problems",
                                                          "drill_quotas", "drill_instruction"};
constexpr std::string_view kTicked = "yes";

// Thrown by the helpers below at the first value they cannot accept, and caught in
// read_practice_order, which turns it into a Refusal. It is no std::exception, so a handler for
// those would miss it.
struct Refused {
  std::string field;
  std::string message;
};

// The section number and field name of "s12_first"; none for a name that is not a section's.
std::optional<std::pair<int, std::string>> section_name(std::string_view name) {
  // The shortest name that can pass has four characters, as in "s1_x".
  if (name.size() < 4 || name[0] != 's') return std::nullopt;
  const std::size_t underscore = name.find('_');
  // The underscore at index 2 or 3 leaves one or two characters for the number, so it cannot
  // overflow an int.
  if (underscore == std::string_view::npos || underscore < 2 || underscore > 3) return std::nullopt;
  int number = 0;
  const auto [end, fault] = std::from_chars(name.data() + 1, name.data() + underscore, number);
  // A leading zero is refused so that a section has one spelling: with "s01_first" let through
  // beside "s1_first", the check for fields given twice would not see that they mean the same.
  if (fault != std::errc() || end != name.data() + underscore || name[1] == '0') return std::nullopt;
  return std::pair{number, std::string(name.substr(underscore + 1))};
}

// Operations have no list of their own here: the field of an operation's tick is called by the
// operation's name.
bool is_operation_field(std::string_view field) { return named_operation(field).has_value(); }



template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

std::string* section_text(PracticeSectionValues& section, std::string_view field) {
  if (field == "first") return &section.first;
  if (field == "second") return &section.second;
  if (field == "places") return &section.places;
  if (field == "problems") return &section.problems;
  if (field == "instruction") return &section.instruction;
  if (field == "layout") return &section.layout;
  if (field == "regroup") return &section.regroup;
  if (field == "carry") return &section.carry;
  if (field == "boxes") return &section.boxes;
  if (field == "carry_boxes") return &section.carry_boxes;
  if (field == "place_value") return &section.place_value;
  return &section.remainders;
}

std::string* drill_text(PracticeDrillValues& drill, std::string_view field) {
  if (field == "drill_pool") return &drill.pool;
  if (field == "drill_tables") return &drill.tables;
  if (field == "drill_facts") return &drill.facts;
  if (field == "drill_form") return &drill.form;
  if (field == "drill_order") return &drill.order;
  if (field == "drill_problems") return &drill.problems;
  if (field == "drill_quotas") return &drill.quotas;
  return &drill.instruction;
}

std::string* sheet_text(PracticeFormValues& values, std::string_view field) {
  if (field == "kind") return &values.kind;
  if (field == "title") return &values.title;
  if (field == "size") return &values.size;
  if (field == "copies") return &values.copies;
  if (field == "owner") return &values.owner;
  if (field == "language") return &values.language;
  if (field == "decimal") return &values.decimal;
  return &values.paper;
}

// A line of text for the sheet: valid UTF-8, no control characters, at most `most` characters.
std::string line_of_text(const std::string& text, std::string field, std::string_view label, std::size_t most) {
  std::size_t characters = 0;
  bool clean = true;
  // next_utf8 moves `at` forward, so the loop counts characters and not bytes: a two-byte "é"
  // counts once. The bounds shut out tab and line breaks below 0x20, and 0x7F to 0x9F. Empty text
  // passes.
  for (std::size_t at = 0; clean && at < text.size(); ++characters) {
    const std::optional<char32_t> character = next_utf8(text, at);
    clean = character && *character >= 0x20 && !(*character >= 0x7F && *character <= 0x9F);
  }
  if (!clean || characters > most) {
    throw Refused{std::move(field), std::string(label) + ": one line of at most " + std::to_string(most) + " characters"};
  }
  return text;
}

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12a" fails on `end`, and " 12" and "+5" fail at once. A number too big for an int comes back as
// a fault, not as a wrapped value. Both bounds are allowed.
int whole_number(const std::string& text, int low, int high, std::string field, const std::string& label) {
  int number = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || fault != std::errc() || end != text.data() + text.size() || number < low || number > high) {
    throw Refused{std::move(field), label + ": " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return number;
}

// `named` looks the text up and gives none for an unknown name. `allowed` only words the message,
// so it must be changed along with the names that `named` knows.
template <typename Value>
Value named_value(std::optional<Value> (*named)(std::string_view), const std::string& text, std::string field,
                  const std::string& label, std::string_view allowed) {
  // The condition asks whether a value was found, not what it is, so an enumerator equal to zero
  // is accepted too.
  if (std::optional<Value> value = named(text)) return *value;
  throw Refused{std::move(field), label + ": " + std::string(allowed)};
}

// A hyphen decides how the text is read. Without one it is a count of digits, so "3" means numbers
// of three digits and not the number 3; with one it is a range, read with `places` decimals.
practice::Operand operand(const std::string& text, int places, std::string field, const std::string& label) {
  if (text.find('-') == std::string::npos) {
    const int most = practice::kMostDigits;
    int digits = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), digits);
    if (!text.empty() && fault == std::errc() && end == text.data() + text.size() && digits >= 1 && digits <= most) {
      return practice::digits_operand(digits);
    }
  } else if (std::optional<practice::Operand> range = practice::operand_from_text(text, places)) {
    return *range;
  }
  // The example follows the section's decimal places: 2 gives "1.00-9.99", 0 gives "100-999".
  const std::string example = places > 0 ? "1." + std::string(static_cast<std::size_t>(places), '0') + "-9." +
                                               std::string(static_cast<std::size_t>(places), '9')
                                         : "100-999";
  // The message quotes what was typed, unescaped, so a page that shows it has to escape it.
  throw Refused{std::move(field), label + ": digits (1 to " + std::to_string(practice::kMostDigits) +
                                      "), or a range such as " + example + ", not \"" + text + "\""};
}

// True when the section has at least one of the operations given, not only when it has them all.
bool has(const Section& section, std::initializer_list<frame::Operation> operations) {
  return std::ranges::any_of(operations, [&](frame::Operation operation) {
    return std::ranges::find(section.operations, operation) != section.operations.end();
  });
}

// A section of a problem kind: its settings as typed, checked by the description's fault.
Section read_kind_section(const PracticeSectionValues& values, int number, const practice::ProblemKind& kind) {
  const std::string name = "Section " + std::to_string(number);
  auto field = [number](std::string_view key) { return section_field(number, key); };
  Section section;
  section.operations.clear();
  section.kind = std::string(kind.name());
  for (const practice::Setting& setting : kind.settings()) {
    const auto given = values.settings.find(setting.name);
    const std::string text = given == values.settings.end() ? std::string(setting.fallback) : given->second;
    section.settings[std::string(setting.name)] =
        line_of_text(text, field(setting.name), name + ", " + std::string(setting.label), kMostLineCharacters);
  }
  section.problems = whole_number(values.problems, 1, practice::kMostProblems, field("problems"), name + ", problems");
  section.instruction =
      line_of_text(values.instruction, field("instruction"), name + ", instruction", kMostLineCharacters);
  section.layout =
      named_value(practice::named_layout, values.layout, field("layout"), name + ", layout", "vertical or horizontal");
  section.scaffolds.boxes = named_value(practice::named_boxes, values.boxes, field("boxes"), name + ", digit boxes",
                                        "never, when-regrouping or always");
  return section;
}

Section read_section(const PracticeSectionValues& values, int number) {
  const std::string name = "Section " + std::to_string(number);
  auto field = [number](std::string_view key) { return section_field(number, key); };
  if (values.kind != kArithmetic) {
    const practice::ProblemKind* kind = practice::problem_kind_named(values.kind);
    if (!kind) throw Refused{field(kKindField), name + ": choose the kind of its problems"};
    return read_kind_section(values, number, *kind);
  }
  Section section;
  section.operations.clear();
  for (frame::Operation operation : kOperations) {
    if (std::ranges::find(values.operations, operation_name(operation)) != values.operations.end()) {
      section.operations.push_back(operation);
    }
  }
  if (section.operations.empty()) throw Refused{field("operations"), name + ": tick one operation or more"};
  section.places = whole_number(values.places, 0, practice::kMostPlaces, field("places"), name + ", decimal places");
  section.first = operand(values.first, section.places, field("first"), name + ", first number");
  section.second =
      operand(values.second, has(section, {frame::Operation::add, frame::Operation::subtract}) ? section.places : 0,
              field("second"), name + ", second number");
  section.problems = whole_number(values.problems, 1, practice::kMostProblems, field("problems"), name + ", problems");
  section.instruction =
      line_of_text(values.instruction, field("instruction"), name + ", instruction", kMostLineCharacters);
  section.layout =
      named_value(practice::named_layout, values.layout, field("layout"), name + ", layout", "vertical or horizontal");
  if (has(section, {frame::Operation::add, frame::Operation::subtract})) {
    section.regroup = named_value(practice::named_regrouping, values.regroup, field("regroup"), name + ", regrouping",
                                  "any, none, some, all or across-zeros");
  }
  if (has(section, {frame::Operation::multiply})) {
    section.carry =
        named_value(practice::named_carrying, values.carry, field("carry"), name + ", carrying", "any, yes or no");
  }
  if (has(section, {frame::Operation::divide})) {
    if (values.remainders != "yes" && values.remainders != "no") {
      throw Refused{field("remainders"), name + ", remainders: yes or no"};
    }
    section.remainders = values.remainders == "yes";
  }
  section.squared_paper = values.grid && has(section, {frame::Operation::multiply, frame::Operation::divide});
  section.trivial = values.trivial;
  const std::string scaffolds = "never, when-regrouping or always";
  section.scaffolds.boxes = named_value(practice::named_boxes, values.boxes, field("boxes"), name + ", digit boxes", scaffolds);
  // Over the columns of vertical problems only, as squared paper goes under long ones only.
  const bool vertical = section.layout == practice::Layout::vertical;
  const practice::Scaffold carry_boxes = named_value(practice::named_scaffold, values.carry_boxes, field("carry_boxes"),
                                                     name + ", carry boxes", scaffolds);
  if (vertical && has(section, {frame::Operation::add, frame::Operation::subtract, frame::Operation::multiply})) {
    section.scaffolds.carry_boxes = carry_boxes;
  }
  const practice::Scaffold place_value = named_value(practice::named_scaffold, values.place_value, field("place_value"),
                                                     name + ", place-value headers", scaffolds);
  if (vertical) section.scaffolds.place_value = place_value;
  return section;
}

// Where the form shows a fault description_fault finds in a drill: its key's field.
std::string drill_field_of(std::string_view key) {
  if (key == "totals") return "drill_tables";
  if (key == "quota") return "drill_quotas";
  return "drill_" + std::string(key);
}

practice::Drill read_drill(const PracticeDrillValues& values) {
  practice::Drill drill;
  drill.pool = named_value(practice::named_fact_pool, values.pool, "drill_pool", "Drill, facts", "times or bonds");
  const bool times = drill.pool == practice::FactPool::times;
  const std::string tables_label = times ? "Drill, tables" : "Drill, totals";
  const std::string tables = line_of_text(values.tables, "drill_tables", tables_label, kMostLineCharacters);
  std::optional<std::vector<int>> read_tables = practice::tables_from_text(tables);
  if (!read_tables) {
    throw Refused{"drill_tables", tables_label + ": a run such as " + (times ? "2-12" : "10-20") +
                                      ", or numbers and runs such as " + (times ? "2, 5, 10" : "10, 20")};
  }
  drill.tables = std::move(*read_tables);
  const std::optional<practice::Operand> facts = practice::operand_from_text(values.facts, 0);
  if (!facts) throw Refused{"drill_facts", "Drill, facts: a range such as 0-10"};
  drill.low = static_cast<int>(facts->low);
  drill.high = static_cast<int>(facts->high);
  if (!times) {
    drill.form = named_value(practice::named_bond_form, values.form, "drill_form", "Drill, bonds written",
                             "missing or subtract");
  }
  drill.order = named_value(practice::named_drill_order, values.order, "drill_order", "Drill, order", "once or cycle");
  drill.problems = whole_number(values.problems, 1, practice::kMostProblems, "drill_problems", "Drill, problems");
  const std::string quotas = line_of_text(values.quotas, "drill_quotas", "Drill, quotas", kMostLineCharacters);
  std::optional<std::vector<practice::Quota>> read_quotas = practice::quotas_from_text(quotas);
  if (!read_quotas) throw Refused{"drill_quotas", "Drill, quotas: TABLE=FACTS, such as 7=3, 12=2, or nothing"};
  drill.quotas = std::move(*read_quotas);
  drill.instruction = line_of_text(values.instruction, "drill_instruction", "Drill, instruction", kMostLineCharacters);
  return drill;
}

// Which kinds' fields a form sent.
struct KindsSent {
  bool sections = false;
  bool drill = false;
  bool every_section_whole = true;  // each section's fields of its kind were all sent
};

std::variant<PracticeFormValues, MalformedForm> read_values(const std::multimap<std::string, std::string>& parameters,
                                                            KindsSent& sent_kinds) {
  PracticeFormValues values;
  values.sections.clear();
  std::vector<std::string> seen;
  int sections = 0;
  for (const auto& [name, value] : parameters) {
    if (std::ranges::find(seen, name) != seen.end()) return MalformedForm{"field given twice: " + name};
    seen.push_back(name);
    if (among(kSheetFields, name) || name == kFirstSeedField) continue;
    if (among(kDrillFields, name)) {
      sent_kinds.drill = true;
      continue;
    }
    const std::optional<std::pair<int, std::string>> in_section = section_name(name);
    if (!in_section || in_section->first > practice::kMostSections ||
        !(among(kSectionTexts, in_section->second) || among(kSectionTicks, in_section->second) ||
          is_operation_field(in_section->second) || in_section->second == kKindField ||
          in_section->second == kShownField ||
          is_kind_setting(in_section->second))) {
      return MalformedForm{"unknown field: " + name};
    }
    sections = std::max(sections, in_section->first);
  }
  for (std::string_view field : kSheetFields) {
    if (field == "compact_keys" || field == "worked_keys") continue;
    auto sent = parameters.find(std::string(field));
    // A form or an address from before the sheets had a language is English with the point.
    if (sent == parameters.end() && (field == "language" || field == "decimal")) continue;
    if (sent == parameters.end()) return MalformedForm{"missing field: " + std::string(field)};
    *sheet_text(values, field) = sent->second;
  }
  if (auto seed = parameters.find(std::string(kFirstSeedField)); seed != parameters.end()) values.first_seed = seed->second;
  if (auto keys = parameters.find("compact_keys"); keys != parameters.end()) {
    if (keys->second != kTicked) return MalformedForm{"compact_keys is yes or not sent"};
    values.compact_keys = true;
  }
  if (auto worked = parameters.find("worked_keys"); worked != parameters.end()) {
    if (worked->second != kTicked) return MalformedForm{"worked_keys is yes or not sent"};
    values.worked_keys = true;
  }
  if (sent_kinds.drill) {
    for (std::string_view field : kDrillFields) {
      auto sent = parameters.find(std::string(field));
      if (sent == parameters.end()) return MalformedForm{"missing field: " + std::string(field)};
      *drill_text(values.drill, field) = sent->second;
    }
  }
  sent_kinds.sections = sections > 0;
  if (sections == 0) values.sections.emplace_back();
  for (int number = 1; number <= sections; ++number) {
    PracticeSectionValues section;
    section.operations.clear();
    // The kind whose fields the page showed, and the kind chosen since; a form from before sections
    // had kinds shows the four operations.
    const auto shown_field = parameters.find(section_field(number, kShownField));
    const std::string shown = shown_field == parameters.end() ? std::string(kArithmetic) : shown_field->second;
    const auto kind_field = parameters.find(section_field(number, kKindField));
    const std::string chosen = kind_field == parameters.end() ? shown : kind_field->second;
    const practice::ProblemKind* shown_kind = practice::problem_kind_named(shown);
    if (shown != kArithmetic && !shown_kind) {
      return MalformedForm{section_field(number, kShownField) + " is no kind of problems"};
    }
    if (chosen != kArithmetic && !practice::problem_kind_named(chosen)) {
      return MalformedForm{section_field(number, kKindField) + " is no kind of problems"};
    }
    if (shown_kind) {
      if (auto malformed = read_kind_fields(parameters, number, *shown_kind, section)) return *malformed;
      if (chosen != shown) {
        section = changed_kind(section, chosen);
        sent_kinds.every_section_whole = false;
      }
      values.sections.push_back(std::move(section));
      continue;
    }
    for (std::string_view field : kSectionTexts) {
      auto sent = parameters.find(section_field(number, field));
      if (sent == parameters.end() && among(kScaffoldFields, field)) continue;
      if (sent == parameters.end()) return MalformedForm{"missing field: " + section_field(number, field)};
      *section_text(section, field) = sent->second;
    }
    for (frame::Operation operation : kOperations) {
      auto sent = parameters.find(section_field(number, operation_name(operation)));
      if (sent == parameters.end()) continue;
      if (sent->second != kTicked) return MalformedForm{sent->first + " is yes or not sent"};
      section.operations.emplace_back(operation_name(operation));
    }
    for (std::string_view tick : kSectionTicks) {
      auto sent = parameters.find(section_field(number, tick));
      if (sent == parameters.end()) continue;
      if (sent->second != kTicked) return MalformedForm{sent->first + " is yes or not sent"};
      (tick == "grid" ? section.grid : section.trivial) = true;
    }
    if (chosen != kArithmetic) {
      section = changed_kind(section, chosen);
      sent_kinds.every_section_whole = false;
    }
    values.sections.push_back(std::move(section));
  }
  // The other kind's fields are not shown: they take their defaults, so that the values show again
  // as the same fields.
  if (values.kind == practice::sheet_kind_name(practice::SheetKind::drill)) {
    values.sections = {PracticeSectionValues{}};
  } else {
    values.drill = {};
  }
  return values;
}

}  // namespace

// The inverse of section_name. Sections count from 1, while their place in the vector counts from
// 0.
std::string section_field(int section, std::string_view name) {
  return "s" + std::to_string(section) + "_" + std::string(name);
}

std::variant<PracticeFormValues, MalformedForm> read_practice_values(
    const std::multimap<std::string, std::string>& parameters) {
  KindsSent sent;
  return read_values(parameters, sent);
}

std::variant<PracticePost, MalformedForm> read_practice_post(
    const std::multimap<std::string, std::string>& parameters) {
  std::multimap<std::string, std::string> fields = parameters;
  auto action = fields.find("action");
  if (action == fields.end() || fields.count("action") != 1) return MalformedForm{"one action is sent"};
  const std::string asked = action->second;
  fields.erase(action);
  KindsSent sent;
  std::variant<PracticeFormValues, MalformedForm> read = read_values(fields, sent);
  if (auto* malformed = std::get_if<MalformedForm>(&read)) return std::move(*malformed);
  PracticePost post{std::move(std::get<PracticeFormValues>(read))};
  const int sections = static_cast<int>(post.values.sections.size());
  if (asked == "preview") {
    post.action = PracticeAction::preview;
  } else if (asked == "add-section") {
    post.action = PracticeAction::add_section;
  } else if (asked == "make") {
    const bool drill = post.values.kind == practice::sheet_kind_name(practice::SheetKind::drill);
    const bool shown = drill ? sent.drill : sent.sections && sent.every_section_whole;
    post.action = shown ? PracticeAction::make : PracticeAction::preview;
  } else if (asked.starts_with("remove-")) {
    const std::string_view number = std::string_view(asked).substr(std::strlen("remove-"));
    const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), post.section);
    if (fault != std::errc() || end != number.data() + number.size() || post.section < 1 || post.section > sections) {
      return MalformedForm{"no section to remove: " + asked};
    }
    post.action = PracticeAction::remove_section;
  } else {
    return MalformedForm{"unknown action: " + asked};
  }
  return post;
}

std::vector<std::pair<std::string, std::string>> practice_fields(const PracticeFormValues& values) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"kind", values.kind},   {"title", values.title}, {"size", values.size},
      {"copies", values.copies}, {"owner", values.owner}, {"paper", values.paper},
      {"language", values.language}, {"decimal", values.decimal},
  };
  if (values.compact_keys) fields.emplace_back("compact_keys", kTicked);
  if (values.worked_keys && values.kind != practice::sheet_kind_name(practice::SheetKind::drill)) {
    fields.emplace_back("worked_keys", kTicked);
  }
  if (!values.first_seed.empty()) fields.emplace_back(kFirstSeedField, values.first_seed);
  if (values.kind == practice::sheet_kind_name(practice::SheetKind::drill)) {
    PracticeDrillValues drill = values.drill;
    for (std::string_view field : kDrillFields) fields.emplace_back(field, *drill_text(drill, field));
    return fields;
  }
  for (std::size_t i = 0; i < values.sections.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    PracticeSectionValues section = values.sections[i];
    fields.emplace_back(section_field(number, kKindField), section.kind);
    fields.emplace_back(section_field(number, kShownField), section.kind);
    if (section.kind != kArithmetic) {
      append_kind_fields(section, number, fields);
      continue;
    }
    for (const std::string& operation : section.operations)
      fields.emplace_back(section_field(number, operation), kTicked);
    for (std::string_view field : kSectionTexts)
      fields.emplace_back(section_field(number, field), *section_text(section, field));
    if (section.grid) fields.emplace_back(section_field(number, "grid"), kTicked);
    if (section.trivial) fields.emplace_back(section_field(number, "trivial"), kTicked);
  }
  return fields;
}

void write_sheet_in(practice::Language language, PracticeFormValues& values) {
  values.language = practice::language_name(language);
  values.decimal = practice::decimal_mark_name(practice::language_decimal_mark(language));
}

PracticeFormValues practice_values_of(const PracticeOrder& order) {
  PracticeFormValues values;
  values.kind = practice::sheet_kind_name(order.description.kind);
  values.title = order.description.title;
  values.size = practice::print_size_name(order.description.size);
  values.copies = std::to_string(order.copies);
  values.owner = order.owner_heading;
  values.paper = order.paper == Paper::a4 ? "a4" : "letter";
  const practice::Language language = order.description.language.value_or(practice::Language::en);
  values.language = practice::language_name(language);
  values.decimal =
      practice::decimal_mark_name(order.description.decimal.value_or(practice::language_decimal_mark(language)));
  values.compact_keys = order.compact_keys;
  values.worked_keys = order.description.worked_keys;
  values.sections.clear();
  for (const Section& section : order.description.sections) {
    PracticeSectionValues section_values;
    section_values.operations.clear();
    if (!section.kind.empty()) {
      section_values.kind = section.kind;
      section_values.settings = {section.settings.begin(), section.settings.end()};
      section_values.problems = std::to_string(section.problems);
      section_values.instruction = section.instruction;
      section_values.layout = practice::layout_name(section.layout);
      section_values.boxes = practice::scaffold_name(section.scaffolds.boxes);
      values.sections.push_back(std::move(section_values));
      continue;
    }
    for (frame::Operation operation : kOperations) {
      if (has(section, {operation})) section_values.operations.emplace_back(operation_name(operation));
    }
    const bool adds = has(section, {frame::Operation::add, frame::Operation::subtract});
    section_values.first = practice::operand_text(section.first, section.places);
    section_values.second = practice::operand_text(section.second, adds ? section.places : 0);
    section_values.places = std::to_string(section.places);
    section_values.problems = std::to_string(section.problems);
    section_values.instruction = section.instruction;
    section_values.layout = practice::layout_name(section.layout);
    section_values.regroup = practice::regrouping_name(section.regroup);
    section_values.carry = practice::carrying_name(section.carry);
    section_values.remainders = section.remainders ? "yes" : "no";
    section_values.grid = section.squared_paper;
    section_values.trivial = section.trivial;
    section_values.boxes = practice::scaffold_name(section.scaffolds.boxes);
    section_values.carry_boxes = practice::scaffold_name(section.scaffolds.carry_boxes);
    section_values.place_value = practice::scaffold_name(section.scaffolds.place_value);
    values.sections.push_back(std::move(section_values));
  }
  if (values.sections.empty()) values.sections.emplace_back();
  if (order.description.kind == practice::SheetKind::drill) {
    const practice::Drill& drill = order.description.drill;
    values.drill.pool = practice::fact_pool_name(drill.pool);
    values.drill.tables = practice::tables_text(drill.tables);
    values.drill.facts = std::to_string(drill.low) + "-" + std::to_string(drill.high);
    values.drill.form = practice::bond_form_name(drill.form);
    values.drill.order = practice::drill_order_name(drill.order);
    values.drill.problems = std::to_string(drill.problems);
    values.drill.quotas = practice::quotas_text(drill.quotas);
    values.drill.instruction = drill.instruction;
  }
  return values;
}

std::variant<PracticeOrder, Refusal> read_practice_order(const PracticeFormValues& values) {
  try {
    PracticeOrder request;
    practice::Description& description = request.description;
    description.title = line_of_text(values.title, "title", "Title", kMostLineCharacters);
    description.size = named_value(practice::named_print_size, values.size, "size", "Print size", "normal or large");
    description.kind = named_value(practice::named_sheet_kind, values.kind, "kind", "Kind of sheet", "arithmetic or drill");
    description.language =
        named_value(practice::named_language, values.language, "language", "Language", "en, de, fr, es or nl");
    description.decimal =
        named_value(practice::named_decimal_mark, values.decimal, "decimal", "Decimal mark", "comma or point");
    if (description.kind == practice::SheetKind::drill) {
      description.drill = read_drill(values.drill);
    } else {
      for (std::size_t i = 0; i < values.sections.size(); ++i) {
        description.sections.push_back(read_section(values.sections[i], static_cast<int>(i) + 1));
      }
      if (description.sections.empty() || static_cast<int>(description.sections.size()) > practice::kMostSections) {
        throw Refused{"sections", "A sheet has 1 to " + std::to_string(practice::kMostSections) + " sections"};
      }
      description.worked_keys = values.worked_keys;
    }
    if (std::optional<practice::DescriptionFault> fault = practice::description_fault(description)) {
      const bool of_a_kind = fault->section > 0 && !description.sections[static_cast<std::size_t>(fault->section) - 1].kind.empty();
      const std::string key = fault->key == "operation" && !of_a_kind ? "operations" : fault->key;
      if (description.kind == practice::SheetKind::drill && fault->key != "title") {
        throw Refused{drill_field_of(fault->key), "Drill: " + fault->message};
      }
      if (fault->section == 0) throw Refused{fault->key, fault->message};
      throw Refused{section_field(fault->section, key),
                    "Section " + std::to_string(fault->section) + ": " + fault->message};
    }
    request.copies = whole_number(values.copies, kCopies.low, kMaxCopiesOnTheWeb, "copies", "Sheets");
    request.owner_heading = line_of_text(values.owner, "owner", "Heading", kMostLineCharacters);
    if (values.paper != "letter" && values.paper != "a4") throw Refused{"paper", "Paper: letter or a4"};
    request.paper = values.paper == "a4" ? Paper::a4 : Paper::letter;
    request.compact_keys = values.compact_keys;
    if (!values.first_seed.empty()) {
      std::int64_t seed = 0;
      const std::string& text = values.first_seed;
      const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (fault != std::errc() || end != text.data() + text.size() || seed < 0) {
        throw Refused{std::string(kFirstSeedField), "The form's first seed is a whole number: show the form again"};
      }
      request.previewed_seed = seed;
    }
    return request;
  } catch (const Refused& refused) {
    return Refusal{refused.field, refused.message};
  }
}

}  // namespace sumforge
