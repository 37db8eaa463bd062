#include "practice/description.h"

#include <algorithm>
#include <charconv>

#include "practice/kinds/kinds.h"

namespace sumforge::practice {

namespace {

using frame::Operation;

bool has(const Section& section, Operation operation) {
  return std::find(section.operations.begin(), section.operations.end(), operation) != section.operations.end();
}

bool is_one_line(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// A digit count other than 0 decides the form, and low and high are then not looked at. For a
// range, testing low against 0 and high against the limit is enough, since low may not be above
// high.
std::optional<std::string> operand_fault(const Operand& operand) {
  if (operand.digits != 0) {
    if (operand.digits < 1 || operand.digits > kMostDigits) return "digits must be 1 to " + std::to_string(kMostDigits);
    return std::nullopt;
  }
  if (operand.low < 0 || operand.high > kLargestOperand) return "the range must lie within 0-" + std::to_string(kLargestOperand);
  if (operand.low > operand.high) return "the range's low end is above its high end";
  return std::nullopt;
}

// A section of a problem kind: its kind's settings, each given, and the common settings.
std::optional<DescriptionFault> kind_section_fault(const Section& section, int number) {
  auto fault = [number](std::string key, std::string message) {
    return DescriptionFault{number, std::move(key), std::move(message)};
  };
  const ProblemKind* kind = problem_kind_named(section.kind);
  if (!kind) {
    std::string names = "arithmetic";
    for (const ProblemKind* known : problem_kinds()) names += ", " + std::string(known->name());
    return fault("kind", "must be one of " + names);
  }
  Section arithmetic = section;
  arithmetic.operations.clear();
  arithmetic.problems = Section{}.problems;
  arithmetic.instruction.clear();
  arithmetic.layout = Section{}.layout;
  arithmetic.squared_paper = false;
  // Its answer's box may be boxes, one a digit; the other scaffolds stand over columns.
  arithmetic.scaffolds.boxes = Scaffold::never;
  arithmetic.kind.clear();
  arithmetic.settings.clear();
  Section plain;
  plain.operations.clear();
  if (!(arithmetic == plain)) {
    return fault("kind", "a section of " + std::string(kind->name()) + " holds its kind's settings alone");
  }
  for (const auto& given : section.settings) {
    const std::string& name = given.first;
    if (std::ranges::none_of(kind->settings(), [&name](const Setting& setting) { return setting.name == name; })) {
      return fault(name, "unknown setting of " + std::string(kind->name()));
    }
  }
  for (const Setting& setting : kind->settings()) {
    if (!section.settings.contains(setting.name)) return fault(std::string(setting.name), "missing");
  }
  if (auto wrong = kind->fault(section.settings)) return fault(wrong->setting, wrong->message);
  if (section.problems < 1 || section.problems > kMostProblems) {
    return fault("problems", "problems must be 1 to " + std::to_string(kMostProblems));
  }
  if (!is_one_line(section.instruction)) return fault("instruction", "the instruction must be one line");
  if (section.squared_paper && kind->form(section.settings) == ProblemForm::line_with_box) {
    return fault("grid", "squared paper goes under long multiplication and division");
  }
  return std::nullopt;
}

std::optional<DescriptionFault> section_fault(const Section& section, int number) {
  if (!section.kind.empty()) return kind_section_fault(section, number);
  auto fault = [number](std::string key, std::string message) {
    return DescriptionFault{number, std::move(key), std::move(message)};
  };
  if (section.operations.empty()) return fault("operation", "give one operation or more");
  for (auto at = section.operations.begin(); at != section.operations.end(); ++at) {
    if (std::find(section.operations.begin(), at, *at) != at) {
      return fault("operation", std::string(frame::operation_name(*at)) + " is given twice");
    }
  }
  if (section.places < 0 || section.places > kMostPlaces) {
    return fault("places", "places must be 0 to " + std::to_string(kMostPlaces));
  }
  const bool adds = has(section, Operation::add) || has(section, Operation::subtract);
  const bool multiplies = has(section, Operation::multiply) || has(section, Operation::divide);
  if (section.places > 0 && adds && multiplies) {
    return fault("places", "decimal places need addition and subtraction on a section apart from multiplication and division");
  }
  if (auto message = operand_fault(section.first)) return fault("first", *message);
  if (auto message = operand_fault(section.second)) return fault("second", *message);
  if (has(section, Operation::divide) && highest_value(section.second) > kLargestDivisor) {
    return fault("second", "a divisor has at most 4 digits (" + std::to_string(kLargestDivisor) + ")");
  }
  if (section.problems < 1 || section.problems > kMostProblems) {
    return fault("problems", "problems must be 1 to " + std::to_string(kMostProblems));
  }
  if (section.problems < static_cast<int>(section.operations.size())) {
    return fault("problems", "a mix needs at least one problem of each operation");
  }
  if (!is_one_line(section.instruction)) return fault("instruction", "the instruction must be one line");
  if (section.regroup != Regrouping::any && !adds) return fault("regroup", "regrouping applies to add and subtract");
  if (section.regroup == Regrouping::across_zeros && (has(section, Operation::add) || !has(section, Operation::subtract))) {
    return fault("regroup", "across-zeros applies to subtract alone");
  }
  if (section.carry != Carrying::any && !has(section, Operation::multiply)) {
    return fault("carry", "carrying applies to multiply");
  }
  // The whole written method is counted factor by factor of the narrower factor.
  const auto values = [](const Operand& operand) { return highest_value(operand) - lowest_value(operand) + 1; };
  if (section.carry != Carrying::any && std::min(values(section.first), values(section.second)) > kMostCarryFactors) {
    return fault("carry", "a carrying rule needs a factor of 4 digits or fewer (at most 10000 values)");
  }
  if (section.remainders && !has(section, Operation::divide)) return fault("remainders", "remainders apply to divide");
  if (section.remainders && section.places > 0) return fault("remainders", "remainders need whole numbers (places = 0)");
  if (section.squared_paper && !multiplies) return fault("grid", "squared paper goes under multiply and divide");
  // Carries and the columns' names stand over columns of digits.
  const bool vertical = section.layout == Layout::vertical;
  if (section.scaffolds.carry_boxes != Scaffold::never && !vertical) {
    return fault("carry_boxes", "carry boxes go over vertical problems");
  }
  if (section.scaffolds.place_value != Scaffold::never && !vertical) {
    return fault("place_value", "place-value headers go over vertical problems");
  }
  if (section.scaffolds.carry_boxes != Scaffold::never && !has(section, Operation::add) &&
      !has(section, Operation::subtract) && !has(section, Operation::multiply)) {
    return fault("carry_boxes", "carry boxes go over add, subtract and multiply");
  }
  return std::nullopt;
}

std::optional<DescriptionFault> drill_fault(const Drill& drill) {
  auto fault = [](std::string key, std::string message) { return DescriptionFault{0, std::move(key), std::move(message)}; };
  const bool times = drill.pool == FactPool::times;
  const std::string key = times ? "tables" : "totals";
  // Bonds start at a total of 2, times tables at 1.
  const int least = times ? 1 : 2;
  const int most = times ? kLargestTable : kLargestTotal;
  if (drill.tables.empty()) return fault(key, times ? "give one table or more" : "give one total or more");
  for (std::size_t i = 0; i < drill.tables.size(); ++i) {
    if (drill.tables[i] < least || drill.tables[i] > most) {
      return fault(key, (times ? "tables must be " : "totals must be ") + std::to_string(least) + " to " + std::to_string(most));
    }
    // Strictly increasing order also rules out duplicates, and tables_text depends on both.
    if (i > 0 && drill.tables[i] <= drill.tables[i - 1]) return fault(key, "must be in increasing order, each once");
  }
  const int largest_fact = times ? kLargestFact : kLargestTotal;
  if (drill.low < 0 || drill.high > largest_fact) return fault("facts", "the range must lie within 0-" + std::to_string(largest_fact));
  if (drill.low > drill.high) return fault("facts", "the range's low end is above its high end");
  if (times && drill.form != BondForm::missing) return fault("form", "the form applies to bonds");
  if (std::find(std::begin(kDrillSizes), std::end(kDrillSizes), drill.problems) == std::end(kDrillSizes)) {
    return fault("problems", "a drill has 20, 25, 30, 60 or 100 problems");
  }
  int quota_facts = 0;
  for (std::size_t i = 0; i < drill.quotas.size(); ++i) {
    const Quota& quota = drill.quotas[i];
    if (std::find(drill.tables.begin(), drill.tables.end(), quota.table) == drill.tables.end()) {
      return fault("quota", std::to_string(quota.table) + (times ? " is not among the tables" : " is not among the totals"));
    }
    if (i > 0 && quota.table <= drill.quotas[i - 1].table) return fault("quota", "must be in increasing order, each once");
    if (quota.facts < 1) return fault("quota", "a quota is 1 fact or more");
    // Each quota counts for at most one more than the sheet holds, which is enough to fail the
    // check below and keeps the sum from overflowing: on a sheet of 20, a quota of 2,000,000,000
    // counts as 21.
    quota_facts += std::min(quota.facts, drill.problems + 1);
  }
  if (quota_facts > drill.problems) {
    return fault("quota", "the quotas ask for " + std::to_string(quota_facts) + " facts; the sheet has " +
                              std::to_string(drill.problems));
  }
  if (!drill.quotas.empty() && drill.order != DrillOrder::once) return fault("quota", "quotas need order = \"once\"");
  if (!is_one_line(drill.instruction)) return fault("instruction", "the instruction must be one line");
  return std::nullopt;
}

// The position of the name is the enum's value. The match is exact, case included.
template <typename Value, std::size_t N>
std::optional<Value> named(std::string_view name, const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Value>(i);
  }
  return std::nullopt;
}

constexpr std::string_view kRegroupings[] = {"any", "none", "some", "all", "across-zeros"};
constexpr std::string_view kCarryings[] = {"any", "yes", "no"};
constexpr std::string_view kLayouts[] = {"vertical", "horizontal"};
constexpr std::string_view kPrintSizes[] = {"normal", "large"};
constexpr std::string_view kScaffolds[] = {"never", "when-regrouping", "always"};
constexpr std::string_view kSheetKinds[] = {"arithmetic", "drill"};
constexpr std::string_view kFactPools[] = {"times", "bonds"};
constexpr std::string_view kBondForms[] = {"missing", "subtract"};
constexpr std::string_view kDrillOrders[] = {"once", "cycle"};

// The number times 10^places, worked out on the digits so that nothing is rounded: "2.5" at 2
// places becomes "25", then "250", then 250. "2.", ".5" and "2.450" at 2 places give none.
std::optional<std::int64_t> scaled_from_text(std::string_view text, int places) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // More decimals than places is refused, not cut off; the padding below relies on it, as its
  // count would otherwise wrap below zero.
  if (whole.empty() || static_cast<int>(fraction.size()) > places) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  std::string digits(whole);
  digits += fraction;
  digits.append(static_cast<std::size_t>(places) - fraction.size(), '0');
  // from_chars would take a leading minus and stop quietly at a second point; this refuses both.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The limit applies to the scaled value: at 2 places 9999999.99 is the largest accepted.
  if (error != std::errc{} || end != digits.data() + digits.size() || value > kLargestOperand) return std::nullopt;
  return value;
}

}  // namespace

// A count of 0 is the mark of a range, so digits_operand(0) is the range 0-0.
Operand digits_operand(int digits) { return Operand{digits, 0, 0}; }
Operand range_operand(std::int64_t low, std::int64_t high) { return Operand{0, low, high}; }

std::int64_t lowest_value(const Operand& operand) {
  if (operand.digits == 0) return operand.low;
  // One digit starts at 0, where the power of ten would give 1; three digits start at 100.
  return operand.digits == 1 ? 0 : frame::power_of_ten(operand.digits - 1);
}

std::int64_t highest_value(const Operand& operand) {
  return operand.digits == 0 ? operand.high : frame::power_of_ten(operand.digits) - 1;
}

bool first_has_places(Operation) { return true; }
bool second_has_places(Operation operation) {
  return operation == Operation::add || operation == Operation::subtract;
}

std::optional<DescriptionFault> description_fault(const Description& description) {
  if (!is_one_line(description.title)) return DescriptionFault{0, "title", "the title must be one line"};
  if (description.kind == SheetKind::drill) {
    if (!description.sections.empty()) return DescriptionFault{0, "section", "a drill has no sections"};
    if (description.worked_keys) return DescriptionFault{0, "worked_keys", "a drill's key has no working to show"};
    return drill_fault(description.drill);
  }
  if (description.drill != Drill{}) return DescriptionFault{0, "drill", "an arithmetic sheet has no drill"};
  if (description.sections.empty() || static_cast<int>(description.sections.size()) > kMostSections) {
    return DescriptionFault{0, "section", "a sheet has 1 to " + std::to_string(kMostSections) + " sections"};
  }
  for (std::size_t i = 0; i < description.sections.size(); ++i) {
    if (auto fault = section_fault(description.sections[i], static_cast<int>(i) + 1)) return fault;
  }
  return std::nullopt;
}

std::vector<int> problems_of_each(const Section& section) {
  const int operations = static_cast<int>(section.operations.size());
  std::vector<int> shares;
  // The comparison adds 1 for the first operations until the remainder is used up: 10 problems
  // over 3 operations give 4, 3, 3. With no operations the loop does not run, so nothing is
  // divided by 0.
  for (int i = 0; i < operations; ++i) shares.push_back(section.problems / operations + (i < section.problems % operations));
  return shares;
}

std::string_view regrouping_name(Regrouping regrouping) { return kRegroupings[static_cast<std::size_t>(regrouping)]; }
std::optional<Regrouping> named_regrouping(std::string_view name) { return named<Regrouping>(name, kRegroupings); }
std::string_view carrying_name(Carrying carrying) { return kCarryings[static_cast<std::size_t>(carrying)]; }
std::optional<Carrying> named_carrying(std::string_view name) { return named<Carrying>(name, kCarryings); }
std::string_view layout_name(Layout layout) { return kLayouts[static_cast<std::size_t>(layout)]; }
std::optional<Layout> named_layout(std::string_view name) { return named<Layout>(name, kLayouts); }
std::string_view scaffold_name(Scaffold scaffold) { return kScaffolds[static_cast<std::size_t>(scaffold)]; }
std::optional<Scaffold> named_scaffold(std::string_view name) { return named<Scaffold>(name, kScaffolds); }
std::optional<Scaffold> named_boxes(std::string_view name) {
  return name == "digits" ? std::optional(Scaffold::always) : named_scaffold(name);
}
std::string_view print_size_name(PrintSize size) { return kPrintSizes[static_cast<std::size_t>(size)]; }
std::optional<PrintSize> named_print_size(std::string_view name) { return named<PrintSize>(name, kPrintSizes); }
std::string_view sheet_kind_name(SheetKind kind) { return kSheetKinds[static_cast<std::size_t>(kind)]; }
std::optional<SheetKind> named_sheet_kind(std::string_view name) { return named<SheetKind>(name, kSheetKinds); }
std::string_view fact_pool_name(FactPool pool) { return kFactPools[static_cast<std::size_t>(pool)]; }
std::optional<FactPool> named_fact_pool(std::string_view name) { return named<FactPool>(name, kFactPools); }
std::string_view bond_form_name(BondForm form) { return kBondForms[static_cast<std::size_t>(form)]; }
std::optional<BondForm> named_bond_form(std::string_view name) { return named<BondForm>(name, kBondForms); }
std::string_view drill_order_name(DrillOrder order) { return kDrillOrders[static_cast<std::size_t>(order)]; }
std::optional<DrillOrder> named_drill_order(std::string_view name) { return named<DrillOrder>(name, kDrillOrders); }

std::string tables_text(const std::vector<int>& tables) {
  // In an increasing list without duplicates, the span equals the count only when no table is
  // skipped: 2 to 12 spans 11 and has 11 tables, while 2, 5, 10 spans 9 and has 3. The size test
  // comes first so that an empty list, whose text is empty, is never asked for its ends.
  const bool run = tables.size() >= 2 && tables.back() - tables.front() + 1 == static_cast<int>(tables.size());
  if (run) return std::to_string(tables.front()) + "-" + std::to_string(tables.back());
  std::string text;
  for (const int table : tables) text += (text.empty() ? "" : ", ") + std::to_string(table);
  return text;
}

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The items of a comma-separated list, trimmed; none if one is empty.
std::optional<std::vector<std::string_view>> listed_items(std::string_view text) {
  std::vector<std::string_view> items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (item.empty()) return std::nullopt;
    items.push_back(item);
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// A small whole number, 0 to 1000, written in digits alone.
std::optional<int> small_number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number < 0 || number > 1000) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<std::vector<int>> tables_from_text(std::string_view text) {
  const std::optional<std::vector<std::string_view>> items = listed_items(text);
  if (!items) return std::nullopt;
  std::vector<int> tables;
  for (const std::string_view item : *items) {
    const std::size_t dash = item.find('-');
    const std::optional<int> low = small_number(trimmed(item.substr(0, dash)));
    const std::optional<int> high = dash == std::string_view::npos ? low : small_number(trimmed(item.substr(dash + 1)));
    if (!low || !high || *low > *high) return std::nullopt;
    for (int table = *low; table <= *high; ++table) tables.push_back(table);
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

std::string quotas_text(const std::vector<Quota>& quotas) {
  std::string text;
  for (const Quota& quota : quotas) {
    text += (text.empty() ? "" : ", ") + std::to_string(quota.table) + "=" + std::to_string(quota.facts);
  }
  return text;
}

std::optional<std::vector<Quota>> quotas_from_text(std::string_view text) {
  if (trimmed(text).empty()) return std::vector<Quota>{};
  const std::optional<std::vector<std::string_view>> items = listed_items(text);
  if (!items) return std::nullopt;
  std::vector<Quota> quotas;
  for (const std::string_view item : *items) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::optional<int> table = small_number(trimmed(item.substr(0, equals)));
    const std::optional<int> facts = small_number(trimmed(item.substr(equals + 1)));
    if (!table || !facts) return std::nullopt;
    quotas.push_back(Quota{*table, *facts});
  }
  std::sort(quotas.begin(), quotas.end(), [](const Quota& one, const Quota& other) { return one.table < other.table; });
  return quotas;
}

std::string operand_text(const Operand& operand, int places) {
  if (operand.digits != 0) return std::to_string(operand.digits);
  return decimal_text({operand.low, places}) + "-" + decimal_text({operand.high, places});
}

// Reads ranges only: a digit count such as "3" has no dash and gives none. The text splits at the
// first dash, so "-5-10" fails on its empty low end and "1-2-3" on the dash left in its high end.
// "9-1" is read as it stands; operand_fault is what refuses it.
std::optional<Operand> operand_from_text(std::string_view text, int places) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto low = scaled_from_text(text.substr(0, dash), places);
  const auto high = scaled_from_text(text.substr(dash + 1), places);
  if (!low || !high) return std::nullopt;
  return range_operand(*low, *high);
}

}  // namespace sumforge::practice
