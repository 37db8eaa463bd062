#include "practice/description_toml.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>
#include <toml++/toml.h>

#include "practice/kinds/kinds.h"
#include "practice/sheet_language.h"
#include "practice/toml_text.h"

namespace sumforge::practice {

namespace {

using frame::Operation;

// A reading fault at a node of the text.
struct ReadFault {
  std::string where;  // "section 2, regroup" or "title"
  std::string message;
  // Zero means that no line is known, and read_description then leaves the line out of its
  // message.
  int line = 0;
};

// A null node gives 0, the value that ReadFault uses for an unknown line.
int line_of(const toml::node* node) { return node ? static_cast<int>(node->source().begin.line) : 0; }

// One value, or each value of a list, read by `read_one`; false at the first it cannot read.
template <typename ReadOne>
bool each_read(const toml::node& node, ReadOne read_one) {
  // all_of takes read_one by value, so a callback has to collect its results through references.
  // An empty list succeeds without a call. A list inside the list is handed to read_one as it
  // stands, not opened.
  if (const auto* list = node.as_array()) return std::ranges::all_of(*list, read_one);
  return read_one(node);
}

class SectionReader {
 public:
  // Sections count from 1, giving a prefix such as "section 2, "; number 0 stands for the root
  // table, whose keys are named without a prefix.
  SectionReader(const toml::table& table, int number)
      : table_(table), prefix_(number > 0 ? "section " + std::to_string(number) + ", " : "") {}
  SectionReader(const toml::table& table, std::string prefix) : table_(table), prefix_(std::move(prefix)) {}

  ReadFault fault(std::string_view key, std::string message) const {
    const toml::node* node = table_.get(key);
    return {prefix() + std::string(key), std::move(message), line_of(node ? node : &table_)};
  }

  const std::string& prefix() const { return prefix_; }

  // Stops at the first key that is not in `known`. toml++ keeps a table sorted by name, so with
  // two unknown keys the one reported is first by name, not first in the text.
  std::optional<ReadFault> unknown_key(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, node] : table_) {
      if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
        return ReadFault{prefix() + std::string(key.str()), "unknown key", line_of(&node)};
      }
    }
    return std::nullopt;
  }

  // The key's integer; absent gives `fallback`.
  std::optional<ReadFault> integer(std::string_view key, int& value, std::optional<int> fallback) const {
    const toml::node* node = table_.get(key);
    if (!node) {
      // Passing nullopt as the fallback is what makes a key required, as read_section does for
      // `problems`.
      if (!fallback) return fault(key, "missing");
      value = *fallback;
      return std::nullopt;
    }
    const auto* number = node->as_integer();
    if (!number) return fault(key, "must be a whole number");
    const std::int64_t read = number->get();
    // TOML integers have 64 bits, so the range is checked before the cast; 99999999999 is refused
    // here instead of being cut down to some other int.
    if (read < std::numeric_limits<int>::min() || read > std::numeric_limits<int>::max()) return fault(key, "is out of range");
    value = static_cast<int>(read);
    return std::nullopt;
  }

  // A range of whole numbers, "0-12".
  std::optional<ReadFault> whole_range(std::string_view key, int& low, int& high) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::nullopt;
    const auto* text = node->as_string();
    // Parsing with 0 places keeps the bounds as plain whole numbers. A value that is not a string
    // takes the same path as text that does not parse, so both get one message.
    const std::optional<Operand> read = text ? operand_from_text(text->get(), 0) : std::nullopt;
    if (!read || read->high > std::numeric_limits<int>::max()) return fault(key, "must be a range MIN-MAX of whole numbers");
    low = static_cast<int>(read->low);
    high = static_cast<int>(read->high);
    return std::nullopt;
  }

  // Whole numbers given as a run "2-12", a list [2, 5, 10] or one number; kept in increasing order.
  std::optional<ReadFault> numbers(std::string_view key, std::vector<int>& value) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::nullopt;
    const std::string wrong = "must be a run MIN-MAX, a list of whole numbers or one whole number";
    // Cleared only once the key is known to be present, so an absent key keeps the caller's
    // default list and a present one replaces it.
    value.clear();
    if (node->is_string()) {
      int low = 0, high = 0;
      // whole_range has its own wording for a bad range; its fault is dropped in favour of the
      // message that names the three accepted forms.
      if (whole_range(key, low, high)) return fault(key, wrong);
      // Bounds the loop below before it starts. A run may span a difference of 100, so "0-100"
      // passes with 101 numbers and "0-101" is refused.
      if (high - low > 100) return fault(key, "is out of range");
      for (int number = low; number <= high; ++number) value.push_back(number);
      return std::nullopt;
    }
    // Captures `value` by reference because each_read passes copies of the callback around.
    // Numbers outside 0 to 1000 get the same message as values of the wrong type.
    auto one = [&value](const toml::node& item) {
      const auto* number = item.as_integer();
      if (!number || number->get() < 0 || number->get() > 1000) return false;
      value.push_back(static_cast<int>(number->get()));
      return true;
    };
    if (!each_read(*node, one)) return fault(key, wrong);
    // Sorting puts equal numbers side by side, which adjacent_find depends on: [2, 5, 2] becomes
    // [2, 2, 5] and 2 is reported as given twice. A run needs neither step and has already
    // returned.
    std::sort(value.begin(), value.end());
    const auto twice = std::adjacent_find(value.begin(), value.end());
    if (twice != value.end()) return fault(key, std::to_string(*twice) + " is given twice");
    return std::nullopt;
  }

  // Quotas as a table of table = facts, { 7 = 3, 12 = 2 }; kept in increasing order of table.
  std::optional<ReadFault> quotas(std::string_view key, std::vector<Quota>& value) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::nullopt;
    const std::string wrong = "must be a table of TABLE = FACTS, { 7 = 3 }";
    const auto* table = node->as_table();
    if (!table) return fault(key, wrong);
    value.clear();
    for (const auto& [name, facts] : *table) {
      int number = 0;
      const std::string_view text = name.str();
      // TOML keys are text, so the table number is parsed from the name. The check on `end`
      // refuses a name with anything after its digits, such as "7x", which from_chars alone would
      // accept as 7.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      const auto* count = facts.as_integer();
      if (error != std::errc{} || end != text.data() + text.size() || !count || count->get() < 0 || count->get() > 1000) {
        // Built directly rather than through fault() so that the line is that of the offending
        // entry, which can differ from the line of the quota table itself.
        return ReadFault{prefix() + std::string(key), wrong, line_of(&facts)};
      }
      value.push_back(Quota{number, static_cast<int>(count->get())});
    }
    // toml++ hands the entries over by name, where "12" comes before "7". Sorting by number gives
    // 7 then 12, so that equal descriptions compare equal.
    std::sort(value.begin(), value.end(), [](const Quota& a, const Quota& b) { return a.table < b.table; });
    return std::nullopt;
  }

  std::optional<ReadFault> boolean(std::string_view key, bool& value) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::nullopt;
    const auto* flag = node->as_boolean();
    if (!flag) return fault(key, "must be true or false");
    value = flag->get();
    return std::nullopt;
  }

  std::optional<ReadFault> text(std::string_view key, std::string& value) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::nullopt;
    const auto* string = node->as_string();
    if (!string) return fault(key, "must be a string");
    value = string->get();
    return std::nullopt;
  }

  // A named value: the key's string looked up with `named`; `choices` for the message.
  template <typename Value>
  std::optional<ReadFault> choice(std::string_view key, Value& value, std::optional<Value> (*named)(std::string_view),
                                  std::string_view choices) const {
    std::string name;
    // text() reports no fault for an absent key, so absence has to be settled first, or the
    // untouched `name` would go to the lookup.
    if (!table_.get(key)) return std::nullopt;
    // The fault from text() is replaced so that a value of the wrong type also gets the list of
    // choices.
    if (auto wrong = text(key, name)) return fault(key, "must be one of " + std::string(choices));
    const std::optional<Value> found = named(name);
    if (!found) return fault(key, "must be one of " + std::string(choices));
    value = *found;
    return std::nullopt;
  }

  // A named value that may be left out, in which case it stays none.
  template <typename Value>
  std::optional<ReadFault> optional_choice(std::string_view key, std::optional<Value>& value,
                                           std::optional<Value> (*named)(std::string_view),
                                           std::string_view choices) const {
    if (!table_.get(key)) return std::nullopt;
    Value read{};
    if (auto wrong = choice(key, read, named, choices)) return wrong;
    value = read;
    return std::nullopt;
  }

  // The TOML type selects the meaning: the integer 3 is an operand of 3 digits, while a string is
  // a range of values. An unquoted 12 is therefore a count of digits, and is refused as too many.
  // Ranges are held scaled by the places, so "1.5-99.25" at 2 places becomes 150 to 9925.
  std::optional<ReadFault> operand(std::string_view key, Operand& value, int places) const {
    const toml::node* node = table_.get(key);
    if (!node) return fault(key, "missing");
    if (const auto* digits = node->as_integer()) {
      if (digits->get() < 1 || digits->get() > kMostDigits) {
        return fault(key, "digits must be 1 to " + std::to_string(kMostDigits));
      }
      value = digits_operand(static_cast<int>(digits->get()));
      return std::nullopt;
    }
    const auto* range = node->as_string();
    std::optional<Operand> read = range ? operand_from_text(range->get(), places) : std::nullopt;
    if (!read) {
      return fault(key, "must be a number of digits or a range MIN-MAX with at most " + std::to_string(places) +
                            " decimal places");
    }
    value = *read;
    return std::nullopt;
  }

  // Keeps the operations in the order given, unlike numbers(), which sorts. This method does not
  // look for repeats or for an empty list.
  std::optional<ReadFault> operations(std::vector<Operation>& value) const {
    const toml::node* node = table_.get("operation");
    if (!node) return fault("operation", "missing");
    value.clear();
    auto one = [&](const toml::node& item) -> bool {
      const auto* name = item.as_string();
      const std::optional<Operation> operation = name ? frame::named_operation(name->get()) : std::nullopt;
      if (!operation) return false;
      value.push_back(*operation);
      return true;
    };
    if (!each_read(*node, one)) return fault("operation", "must be add, subtract, multiply or divide, or a list of them");
    return std::nullopt;
  }

 private:
  const toml::table& table_;
  std::string prefix_;
};

// A setting of a kind as its canonical text: "yes" for true, "3" for 3.
std::optional<ReadFault> read_setting(const SectionReader& reader, const toml::table& table, const Setting& setting,
                                      std::string& value) {
  const toml::node* node = table.get(setting.name);
  if (!node) return std::nullopt;
  switch (setting.type) {
    case SettingType::flag:
      if (const auto* flag = node->as_boolean()) {
        value = flag->get() ? "yes" : "no";
        return std::nullopt;
      }
      return reader.fault(setting.name, "must be true or false");
    case SettingType::whole:
      if (const auto* number = node->as_integer()) {
        value = std::to_string(number->get());
        return std::nullopt;
      }
      return reader.fault(setting.name, "must be a whole number");
    case SettingType::operand:
      if (const auto* digits = node->as_integer()) {
        value = std::to_string(digits->get());
        return std::nullopt;
      }
      if (const auto* range = node->as_string()) {
        value = range->get();
        return std::nullopt;
      }
      return reader.fault(setting.name, "must be a number of digits or a range MIN-MAX");
    case SettingType::choice:
    case SettingType::text:
      if (const auto* text = node->as_string()) {
        value = text->get();
        return std::nullopt;
      }
      return reader.fault(setting.name, "must be a string");
  }
  return std::nullopt;
}

std::optional<ReadFault> read_kind_section(const toml::table& table, int number, const ProblemKind& kind,
                                           Section& section) {
  const SectionReader reader(table, number);
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    const bool common = name == "kind" || name == "problems" || name == "instruction" || name == "layout" ||
                        name == "grid" || name == "boxes";
    if (!common && std::ranges::none_of(kind.settings(), [name](const Setting& setting) { return setting.name == name; })) {
      return ReadFault{reader.prefix() + std::string(name), "unknown key", line_of(&node)};
    }
  }
  section = Section{};
  section.operations.clear();
  section.kind = std::string(kind.name());
  std::optional<ReadFault> fault;
  for (const Setting& setting : kind.settings()) {
    std::string value(setting.fallback);
    if ((fault = read_setting(reader, table, setting, value))) return fault;
    section.settings.emplace(std::string(setting.name), std::move(value));
  }
  if ((fault = reader.integer("problems", section.problems, std::nullopt))) return fault;
  if ((fault = reader.text("instruction", section.instruction))) return fault;
  if ((fault = reader.choice("layout", section.layout, named_layout, "vertical, horizontal"))) return fault;
  if ((fault = reader.boolean("grid", section.squared_paper))) return fault;
  if ((fault = reader.choice("boxes", section.scaffolds.boxes, named_boxes, "digits, never, when-regrouping, always"))) {
    return fault;
  }
  return std::nullopt;
}

std::optional<ReadFault> read_section(const toml::table& table, int number, Section& section) {
  const SectionReader reader(table, number);
  if (const toml::node* kind = table.get("kind")) {
    const auto* name = kind->as_string();
    std::string names = "arithmetic";
    for (const ProblemKind* known : problem_kinds()) names += ", " + std::string(known->name());
    if (!name) return reader.fault("kind", "must be one of " + names);
    if (const ProblemKind* named = problem_kind_named(name->get())) return read_kind_section(table, number, *named, section);
    if (name->get() != "arithmetic") return reader.fault("kind", "must be one of " + names);
  }
  if (auto fault = reader.unknown_key({"kind", "operation", "first", "second", "places", "problems", "instruction",
                                       "layout", "grid", "regroup", "carry", "remainders", "trivial", "boxes",
                                       "carry_boxes", "place_value"})) {
    return fault;
  }
  std::optional<ReadFault> fault;
  if ((fault = reader.operations(section.operations))) return fault;
  if ((fault = reader.integer("places", section.places, 0))) return fault;
  if (section.places < 0 || section.places > kMostPlaces) {
    return reader.fault("places", "places must be 0 to " + std::to_string(kMostPlaces));
  }
  const bool whole_second = std::any_of(section.operations.begin(), section.operations.end(),
                                        [](Operation operation) { return !second_has_places(operation); });
  if ((fault = reader.operand("first", section.first, section.places))) return fault;
  if ((fault = reader.operand("second", section.second, whole_second ? 0 : section.places))) return fault;
  if ((fault = reader.integer("problems", section.problems, std::nullopt))) return fault;
  if ((fault = reader.text("instruction", section.instruction))) return fault;
  if ((fault = reader.choice("layout", section.layout, named_layout, "vertical, horizontal"))) return fault;
  if ((fault = reader.boolean("grid", section.squared_paper))) return fault;
  if ((fault = reader.choice("regroup", section.regroup, named_regrouping, "any, none, some, all, across-zeros"))) return fault;
  if ((fault = reader.choice("carry", section.carry, named_carrying, "any, yes, no"))) return fault;
  if ((fault = reader.boolean("remainders", section.remainders))) return fault;
  if ((fault = reader.boolean("trivial", section.trivial))) return fault;
  constexpr std::string_view kScaffoldChoices = "never, when-regrouping, always";
  if ((fault = reader.choice("boxes", section.scaffolds.boxes, named_boxes, "digits, never, when-regrouping, always"))) {
    return fault;
  }
  if ((fault = reader.choice("carry_boxes", section.scaffolds.carry_boxes, named_scaffold, kScaffoldChoices))) {
    return fault;
  }
  if ((fault = reader.choice("place_value", section.scaffolds.place_value, named_scaffold, kScaffoldChoices))) {
    return fault;
  }
  return std::nullopt;
}

// Shared by read_drill and by read_sheet's later check, so that a fault from either stage names a
// drill key in the same way.
constexpr std::string_view kDrillPrefix = "drill, ";

// The pool is read first because it decides which other keys are known and which defaults hold.
std::optional<ReadFault> read_drill(const toml::table& table, Drill& drill) {
  const SectionReader reader(table, std::string(kDrillPrefix));
  std::optional<ReadFault> fault;
  if ((fault = reader.choice("pool", drill.pool, named_fact_pool, "times, bonds"))) return fault;
  const bool times = drill.pool == FactPool::times;
  if (times) {
    fault = reader.unknown_key({"pool", "tables", "facts", "quota", "order", "problems", "instruction"});
  } else {
    fault = reader.unknown_key({"pool", "totals", "facts", "form", "quota", "order", "problems", "instruction"});
    // Defaults for bonds: the total 10, and parts up to kLargestTotal. They have to be set before
    // `totals` and `facts` are read below, which overwrite them when present.
    drill.tables = {10};
    drill.high = kLargestTotal;
  }
  if (fault) return fault;
  if ((fault = reader.numbers(times ? "tables" : "totals", drill.tables))) return fault;
  if ((fault = reader.whole_range("facts", drill.low, drill.high))) return fault;
  // Read for both pools without a check, since `form` on a times drill has already been refused as
  // an unknown key.
  if ((fault = reader.choice("form", drill.form, named_bond_form, "missing, subtract"))) return fault;
  if ((fault = reader.quotas("quota", drill.quotas))) return fault;
  if ((fault = reader.choice("order", drill.order, named_drill_order, "once, cycle"))) return fault;
  if ((fault = reader.integer("problems", drill.problems, std::nullopt))) return fault;
  if ((fault = reader.text("instruction", drill.instruction))) return fault;
  return std::nullopt;
}

std::optional<ReadFault> read_sheet(const toml::table& root, Description& description) {
  const SectionReader reader(root, 0);
  // A preset's file is a sheet's too: its [preset] table is read by practice/preset.h.
  if (auto fault = reader.unknown_key({"kind", "title", "size", "language", "decimal", "section", "drill", "preset",
                                       "worked_keys"})) {
    return fault;
  }
  std::optional<ReadFault> fault;
  if ((fault = reader.choice("kind", description.kind, named_sheet_kind, "arithmetic, drill"))) return fault;
  if ((fault = reader.text("title", description.title))) return fault;
  if ((fault = reader.choice("size", description.size, named_print_size, "normal, large"))) return fault;
  if ((fault = reader.optional_choice("language", description.language, named_language, "en, de, fr, es, nl"))) {
    return fault;
  }
  if ((fault = reader.optional_choice("decimal", description.decimal, named_decimal_mark, "comma, point"))) {
    return fault;
  }
  if ((fault = reader.boolean("worked_keys", description.worked_keys))) return fault;
  if (description.kind == SheetKind::drill) {
    if (root.get("section")) return reader.fault("section", "a drill has no sections");
    const toml::node* drill = root.get("drill");
    if (!drill || !drill->is_table()) return reader.fault("drill", "give the drill as a [drill] table");
    if ((fault = read_drill(*drill->as_table(), description.drill))) return fault;
    if (auto wrong = description_fault(description)) {
      const bool in_drill = wrong->key != "title" && wrong->key != "worked_keys";
      return SectionReader(in_drill ? *drill->as_table() : root, in_drill ? std::string(kDrillPrefix) : "")
          .fault(wrong->key, wrong->message);
    }
    return std::nullopt;
  }
  if (root.get("drill")) return reader.fault("drill", "an arithmetic sheet has no drill");
  const toml::node* sections = root.get("section");
  const toml::array* list = sections ? sections->as_array() : nullptr;
  if (!list || !list->is_array_of_tables()) return reader.fault("section", "give the sections as [[section]] tables");
  int number = 0;
  for (const toml::node& item : *list) {
    description.sections.emplace_back();
    if ((fault = read_section(*item.as_table(), ++number, description.sections.back()))) return fault;
  }
  // What reads but cannot be drawn as written, at its key's line.
  if (auto wrong = description_fault(description)) {
    const toml::node* at = &root;
    if (wrong->section > 0) {
      const toml::table& table = *list->get(static_cast<std::size_t>(wrong->section - 1))->as_table();
      return SectionReader(table, wrong->section).fault(wrong->key, wrong->message);
    }
    const toml::node* node = root.get(wrong->key);
    return ReadFault{wrong->key, wrong->message, line_of(node ? node : at)};
  }
  return std::nullopt;
}

toml::table kind_section_table(const Section& section) {
  toml::table table;
  const ProblemKind& kind = *problem_kind_named(section.kind);
  table.insert("kind", section.kind);
  table.insert("problems", static_cast<std::int64_t>(section.problems));
  table.insert("instruction", section.instruction);
  table.insert("layout", std::string(layout_name(section.layout)));
  if (section.squared_paper) table.insert("grid", true);
  if (section.scaffolds.boxes != Scaffold::never) table.insert("boxes", std::string(scaffold_name(section.scaffolds.boxes)));
  for (const Setting& setting : kind.settings()) {
    const auto found = section.settings.find(setting.name);
    if (found == section.settings.end() || !kind.applies(setting, section.settings)) continue;
    const std::string& value = found->second;
    const bool digits = !value.empty() && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
    std::int64_t number = 0;
    if (digits) std::from_chars(value.data(), value.data() + value.size(), number);
    if (setting.type == SettingType::flag) {
      table.insert(setting.name, value == "yes");
    } else if ((setting.type == SettingType::whole || setting.type == SettingType::operand) && digits && value.size() < 10) {
      table.insert(setting.name, number);
    } else {
      table.insert(setting.name, value);
    }
  }
  return table;
}

toml::table section_table(const Section& section) {
  if (!section.kind.empty()) return kind_section_table(section);
  toml::table table;
  auto applies = [&section](std::initializer_list<Operation> operations) {
    return std::any_of(section.operations.begin(), section.operations.end(), [&](Operation operation) {
      return std::find(operations.begin(), operations.end(), operation) != operations.end();
    });
  };
  if (section.operations.size() == 1) {
    table.insert("operation", std::string(frame::operation_name(section.operations[0])));
  } else {
    toml::array names;
    for (const Operation operation : section.operations) names.push_back(std::string(frame::operation_name(operation)));
    table.insert("operation", std::move(names));
  }
  const bool whole_second = !applies({Operation::add, Operation::subtract});
  auto insert_operand = [&table](std::string_view key, const Operand& value, int places) {
    if (value.digits != 0) {
      table.insert(key, static_cast<std::int64_t>(value.digits));
    } else {
      table.insert(key, operand_text(value, places));
    }
  };
  insert_operand("first", section.first, section.places);
  insert_operand("second", section.second, whole_second ? 0 : section.places);
  table.insert("places", static_cast<std::int64_t>(section.places));
  table.insert("problems", static_cast<std::int64_t>(section.problems));
  table.insert("instruction", section.instruction);
  table.insert("layout", std::string(layout_name(section.layout)));
  table.insert("trivial", section.trivial);
  if (applies({Operation::add, Operation::subtract})) table.insert("regroup", std::string(regrouping_name(section.regroup)));
  if (applies({Operation::multiply})) table.insert("carry", std::string(carrying_name(section.carry)));
  if (applies({Operation::divide})) table.insert("remainders", section.remainders);
  if (applies({Operation::multiply, Operation::divide})) table.insert("grid", section.squared_paper);
  // Left out when never, as sheets without them were written before they were made.
  for (const auto& [key, scaffold] : {std::pair{"boxes", section.scaffolds.boxes},
                                      {"carry_boxes", section.scaffolds.carry_boxes},
                                      {"place_value", section.scaffolds.place_value}}) {
    if (scaffold != Scaffold::never) table.insert(key, std::string(scaffold_name(scaffold)));
  }
  return table;
}

toml::table drill_table(const Drill& drill) {
  toml::table table;
  const bool times = drill.pool == FactPool::times;
  table.insert("pool", std::string(fact_pool_name(drill.pool)));
  // Relies on the tables being distinct and in increasing order, as numbers() leaves them. 2 to 12
  // gives 12 - 2 + 1 = 11, the size, so it is a run; 3, 7, 12 gives 10 against a size of 3, so it
  // is a list. The size test comes first, which keeps front() and back() off an empty vector and
  // writes a single table as a list of one.
  const bool run = drill.tables.size() >= 2 &&
                   drill.tables.back() - drill.tables.front() + 1 == static_cast<int>(drill.tables.size());
  const std::string_view tables_key = times ? "tables" : "totals";
  if (run) {
    table.insert(tables_key, tables_text(drill.tables));
  } else {
    toml::array tables;
    for (const int number : drill.tables) tables.push_back(static_cast<std::int64_t>(number));
    table.insert(tables_key, std::move(tables));
  }
  table.insert("facts", std::to_string(drill.low) + "-" + std::to_string(drill.high));
  // Must stay limited to bonds: read_drill refuses `form` on a times drill, so writing it there
  // would give text that cannot be read back.
  if (!times) table.insert("form", std::string(bond_form_name(drill.form)));
  if (!drill.quotas.empty()) {
    toml::table quotas;
    for (const Quota& quota : drill.quotas) quotas.insert(std::to_string(quota.table), static_cast<std::int64_t>(quota.facts));
    // Keeps the quotas on one line as { 12 = 2, 7 = 3 }; otherwise toml++ would write them as a
    // table under a header of its own.
    quotas.is_inline(true);
    table.insert("quota", std::move(quotas));
  }
  table.insert("order", std::string(drill_order_name(drill.order)));
  table.insert("problems", static_cast<std::int64_t>(drill.problems));
  table.insert("instruction", drill.instruction);
  return table;
}

}  // namespace

DescriptionReading read_description(std::string_view text, std::string_view source_name) {
  DescriptionReading reading;
  TomlText parsed = parse_toml_text(text, source_name);
  // The parser's error is passed on as it is, since it already carries the source name and line.
  if (!parsed.error.empty()) {
    reading.error = std::move(parsed.error);
    return reading;
  }
  const toml::table& root = parsed.root;
  Description description;
  if (auto fault = read_sheet(root, description)) {
    reading.error = std::string(source_name) + (fault->line > 0 ? " line " + std::to_string(fault->line) : "") + ": " +
                    fault->where + ": " + fault->message;
    return reading;
  }
  reading.description = std::move(description);
  return reading;
}

std::string description_toml(const Description& description) {
  toml::table root;
  root.insert("kind", std::string(sheet_kind_name(description.kind)));
  root.insert("title", description.title);
  root.insert("size", std::string(print_size_name(description.size)));
  if (description.language) root.insert("language", std::string(language_name(*description.language)));
  if (description.decimal) root.insert("decimal", std::string(decimal_mark_name(*description.decimal)));
  if (description.worked_keys) root.insert("worked_keys", true);
  if (description.kind == SheetKind::drill) {
    root.insert("drill", drill_table(description.drill));
  } else {
    toml::array sections;
    for (const Section& section : description.sections) sections.push_back(section_table(section));
    root.insert("section", std::move(sections));
  }
  std::ostringstream text;
  text << toml::toml_formatter(root, toml::format_flags::allow_unicode_strings) << '\n';
  return text.str();
}

}  // namespace sumforge::practice
