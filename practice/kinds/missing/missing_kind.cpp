#include "practice/kinds/missing/missing_kind.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "practice/description.h"
#include "practice/draw.h"
#include "practice/kinds/missing/partitions.h"
#include "practice/problem_space.h"

namespace sumforge::practice {

namespace {

using frame::Operation;

constexpr std::string_view kPartition = "partition";
constexpr std::string_view kMixed = "mixed";
constexpr std::array<std::string_view, 3> kPlaces = {"first", "second", "result"};
constexpr std::int64_t kLargestPartitioned = 99'999;  // scaled by the places

const Setting kSettings[] = {
    {.name = "operation",
     .label = "Operation",
     .help = "add, subtract, multiply, divide, or partition (956 = 900 + \u25A1 + 6)",
     .type = SettingType::choice,
     .choices = {"add", "subtract", "multiply", "divide", "partition"},
     .fallback = "add",
     .positional = true},
    {.name = "box",
     .label = "Where the box goes",
     .help = "the box in the first number, the second, the result, or any of them (default mixed)",
     .type = SettingType::choice,
     .choices = {"first", "second", "result", "mixed"},
     .fallback = "mixed"},
    {.name = "first",
     .label = "First number",
     .help = "the first number (the dividend, the number partitioned): D digits, or a range MIN-MAX",
     .type = SettingType::operand,
     .fallback = "2"},
    {.name = "second",
     .label = "Second number",
     .help = "the second number (the divisor): D digits, or a range MIN-MAX",
     .type = SettingType::operand,
     .fallback = "2"},
    {.name = "places", .label = "Decimal places", .help = "decimal places, 0 to 4", .type = SettingType::whole, .fallback = "0"},
    {.name = "regroup",
     .label = "Regrouping",
     .help = "add and subtract: no column, some, every one that can, or a borrow across a zero",
     .type = SettingType::choice,
     .choices = {"any", "none", "some", "all", "across-zeros"},
     .fallback = "any"},
    {.name = "carry",
     .label = "Carrying",
     .help = "multiply: a carry in the written method of every problem, or in none",
     .type = SettingType::choice,
     .choices = {"any", "yes", "no"},
     .fallback = "any"},
    {.name = "trivial",
     .label = "Trivial problems",
     .help = "problems a sheet usually leaves out: +0, -0, x1, /1, equal numbers, a part alone (default no)",
     .type = SettingType::flag,
     .fallback = "no"},
};

std::string_view value(const KindSettings& settings, std::string_view name) {
  const auto found = settings.find(name);
  return found == settings.end() ? std::string_view{} : std::string_view(found->second);
}

bool partitions(const KindSettings& settings) { return value(settings, "operation") == kPartition; }

std::optional<int> places_of(const KindSettings& settings) {
  const std::string_view text = value(settings, "places");
  int places = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), places);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || places < 0 || places > kMostPlaces) {
    return std::nullopt;
  }
  return places;
}

std::optional<Operand> operand_of(std::string_view text, int places) {
  int digits = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), digits);
  if (!text.empty() && error == std::errc{} && end == text.data() + text.size()) return digits_operand(digits);
  return operand_from_text(text, places);
}

// The section of the four operations whose problems the missing numbers are; none for a fault.
std::optional<Section> arithmetic_section(const KindSettings& settings, std::optional<SettingFault>* fault = nullptr) {
  auto refuse = [fault](std::string setting, std::string message) -> std::optional<Section> {
    if (fault) *fault = SettingFault{std::move(setting), std::move(message)};
    return std::nullopt;
  };
  const std::optional<int> places = places_of(settings);
  if (!places) return refuse("places", "places must be 0 to " + std::to_string(kMostPlaces));
  Section section;
  section.places = *places;
  section.trivial = value(settings, "trivial") == "yes";
  const bool partition = partitions(settings);
  const std::optional<Operation> operation = partition ? Operation::add : frame::named_operation(value(settings, "operation"));
  if (!operation) return refuse("operation", "must be add, subtract, multiply, divide or partition");
  section.operations = {*operation};
  const std::optional<Operand> first = operand_of(value(settings, "first"), section.places);
  if (!first) {
    return refuse("first", "must be a number of digits or a range MIN-MAX with at most " + std::to_string(section.places) +
                               " decimal places");
  }
  section.first = *first;
  if (!partition) {
    const int second_places = second_has_places(*operation) ? section.places : 0;
    const std::optional<Operand> second = operand_of(value(settings, "second"), second_places);
    if (!second) {
      return refuse("second", "must be a number of digits or a range MIN-MAX with at most " +
                                  std::to_string(second_places) + " decimal places");
    }
    section.second = *second;
    const std::optional<Regrouping> regroup = named_regrouping(value(settings, "regroup"));
    const std::optional<Carrying> carry = named_carrying(value(settings, "carry"));
    if (!regroup) return refuse("regroup", "must be one of any, none, some, all, across-zeros");
    if (!carry) return refuse("carry", "must be one of any, yes, no");
    section.regroup = *regroup;
    section.carry = *carry;
  }
  Description description;
  description.sections = {section};
  if (std::optional<DescriptionFault> wrong = description_fault(description)) return refuse(wrong->key, wrong->message);
  // A partition of six digits or more, written out part by part, is wider than a line of large print.
  if (partition && highest_value(section.first) > kLargestPartitioned) {
    return refuse("first", "a partition's number has at most 5 digits (" + decimal_text({kLargestPartitioned, section.places}) +
                               "): its parts fill a line");
  }
  // A factor or a dividend of 0 leaves the missing number open (□ × 0 = 0, 0 ÷ □ = 0): trivial
  // problems here are the others, ×1, ÷1 and equal numbers.
  if (section.trivial && (*operation == Operation::multiply || *operation == Operation::divide)) {
    const auto without_zero = [&](Operand& operand, std::string_view setting) {
      if (highest_value(operand) == 0) {
        return refuse(std::string(setting), "a number of 0 leaves the missing number open: give numbers from 1");
      }
      operand = range_operand(std::max<std::int64_t>(lowest_value(operand), 1), highest_value(operand));
      return std::optional<Section>(section);
    };
    if (!without_zero(section.first, "first")) return std::nullopt;
    if (*operation == Operation::multiply && !without_zero(section.second, "second")) return std::nullopt;
  }
  return section;
}

std::vector<std::string_view> box_places(const KindSettings& settings) {
  const std::string_view box = value(settings, "box");
  if (box == kMixed) return {kPlaces.begin(), kPlaces.end()};
  return {box};
}

std::string_view sign_of(Operation operation) {
  switch (operation) {
    case Operation::add: return "+";
    case Operation::subtract: return "\u2212";
    case Operation::multiply: return "\u00D7";
    case Operation::divide: return "\u00F7";
  }
  return "+";
}

// The operation's problem with the box in its place.
Problem with_box(Problem problem, std::string_view place) {
  std::string numbers[3] = {decimal_text(problem.first), decimal_text(problem.second), decimal_text(problem.answer)};
  const auto at = static_cast<std::size_t>(std::ranges::find(kPlaces, place) - kPlaces.begin());
  problem.kind = "missing";
  problem.answer_text = numbers[at];
  numbers[at] = std::string(kBox);
  problem.text = numbers[0] + " " + std::string(sign_of(problem.operation)) + " " + numbers[1] + " = " + numbers[2];
  // The problem the operation counts as one, in either order where it commutes.
  std::pair<int, std::int64_t> first{problem.first.places, problem.first.scaled};
  std::pair<int, std::int64_t> second{problem.second.places, problem.second.scaled};
  if (commutative(problem.operation, problem.first.places) && second < first) std::swap(first, second);
  problem.identity = std::string(frame::operation_name(problem.operation)) + " " + std::string(place) + " " +
                     decimal_text({first.second, first.first}) + " " + decimal_text({second.second, second.first});
  return problem;
}

class OperationProblems final : public KindProblems {
 public:
  OperationProblems(const Section& section, std::vector<std::string_view> places)
      : space_(section, section.operations.front()), places_(std::move(places)) {}

  std::uint64_t size() const override { return space_.size() * places_.size(); }

  Problem at(std::uint64_t index, Draws& draws) const override {
    Problem problem = space_.at(index / places_.size());
    if (space_.commutes(problem) && draws.below(2) == 1) std::swap(problem.first, problem.second);
    return with_box(problem, places_[index % places_.size()]);
  }

  std::optional<std::uint64_t> index_of(const Problem& problem) const override {
    if (problem.kind != "missing") return std::nullopt;
    const std::string_view identity = problem.identity;
    const std::size_t space = identity.find(' ');
    const std::string_view place = identity.substr(space + 1, identity.find(' ', space + 1) - space - 1);
    const auto at = std::ranges::find(places_, place);
    if (space == std::string_view::npos || at == places_.end()) return std::nullopt;
    Problem operation_problem;
    operation_problem.operation = problem.operation;
    operation_problem.first = problem.first;
    operation_problem.second = problem.second;
    const std::optional<std::uint64_t> rank = space_.index_of(operation_problem);
    if (!rank) return std::nullopt;
    return *rank * places_.size() + static_cast<std::uint64_t>(at - places_.begin());
  }

 private:
  ProblemSpace space_;
  std::vector<std::string_view> places_;
};

class PartitionProblems final : public KindProblems {
 public:
  explicit PartitionProblems(const Section& section)
      : partitions_(lowest_value(section.first), highest_value(section.first), section.places, section.trivial) {}
  std::uint64_t size() const override { return partitions_.size(); }
  Problem at(std::uint64_t index, Draws&) const override { return partitions_.at(index); }
  std::optional<std::uint64_t> index_of(const Problem& problem) const override {
    if (problem.kind != "missing" || !problem.identity.starts_with(kPartition)) return std::nullopt;
    return partitions_.index_of(problem);
  }

 private:
  Partitions partitions_;
};

// A number as a problem's text writes it, at most `places` places; none for any other text.
std::optional<Decimal> number_at(std::string_view text, int places) {
  const std::size_t point = text.find('.');
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (point == 0 || (point != std::string_view::npos && fraction.empty()) || static_cast<int>(fraction.size()) > places) {
    return std::nullopt;
  }
  std::string digits(text.substr(0, point));
  digits += fraction;
  digits.append(static_cast<std::size_t>(places) - fraction.size(), '0');
  std::int64_t scaled = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scaled);
  if (digits.empty() || digits.size() > 18 || error != std::errc{} || end != digits.data() + digits.size() ||
      !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return Decimal{scaled, places};
}

std::string operand_now(std::string_view text) {
  if (text == "1") return "1 digit";
  if (!text.empty() && text.find('-') == std::string_view::npos) return std::string(text) + " digits";
  return std::string(text);
}

class MissingKind final : public ProblemKind {
 public:
  std::string_view name() const override { return "missing"; }
  std::string_view label() const override { return "Missing numbers"; }
  std::span<const Setting> settings() const override { return kSettings; }

  bool applies(const Setting& setting, const KindSettings& settings) const override {
    const std::string_view operation = value(settings, "operation");
    if (setting.name == "box" || setting.name == "second") return operation != kPartition;
    if (setting.name == "regroup") return operation == "add" || operation == "subtract";
    if (setting.name == "carry") return operation == "multiply";
    return true;
  }

  std::optional<SettingFault> fault(const KindSettings& settings) const override {
    for (const Setting& setting : kSettings) {
      const std::string_view given = value(settings, setting.name);
      if (!setting.choices.empty() && std::ranges::find(setting.choices, given) == setting.choices.end()) {
        return SettingFault{std::string(setting.name), "must be one of " + joined(setting.choices)};
      }
      if (!applies(setting, settings) && given != setting.fallback) {
        return SettingFault{std::string(setting.name), "does not apply to " + std::string(value(settings, "operation"))};
      }
    }
    std::optional<SettingFault> fault;
    arithmetic_section(settings, &fault);
    return fault;
  }

  std::unique_ptr<KindProblems> problems(const KindSettings& settings) const override {
    const std::optional<Section> section = arithmetic_section(settings);
    if (!section) throw std::invalid_argument("practice: missing numbers' settings have a fault");
    if (partitions(settings)) return std::make_unique<PartitionProblems>(*section);
    return std::make_unique<OperationProblems>(*section, box_places(settings));
  }

  std::vector<std::string> widenings(const KindSettings& settings, std::uint64_t allowed) const override {
    std::vector<std::string> items{"the first number (now " + operand_now(value(settings, "first")) + ")"};
    KindSettings with_trivial = settings;
    with_trivial["trivial"] = "yes";
    const bool trivial_gives_more = value(settings, "trivial") != "yes" && problems(with_trivial)->size() > allowed;
    if (partitions(settings)) {
      if (trivial_gives_more) items.push_back("the trivial problems (now no)");
      return items;
    }
    items.push_back("the second number (now " + operand_now(value(settings, "second")) + ")");
    if (value(settings, "box") != kMixed) items.push_back("the box (now " + std::string(value(settings, "box")) + ")");
    for (std::string_view rule : {"regroup", "carry"}) {
      const std::string_view given = value(settings, rule);
      if (!given.empty() && given != "any") {
        items.push_back(std::string(rule == "regroup" ? "the regrouping" : "the carrying") + " (now " + std::string(given) + ")");
      }
    }
    if (trivial_gives_more) items.push_back("the trivial problems (now no)");
    return items;
  }

  ProblemForm form(const KindSettings&) const override { return ProblemForm::line_with_box; }

  std::string default_title(const KindSettings& settings) const override {
    return partitions(settings) ? "Partitioning" : "Missing numbers";
  }

  std::vector<std::string> check(const KindSettings& settings, const Problem& problem) const override {
    const std::optional<Section> section = arithmetic_section(settings);
    if (!section) return {"the settings have a fault"};
    std::vector<std::string> faults;
    if (problem.kind != "missing") faults.push_back("not a missing number");
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start <= problem.text.size();) {
      const std::size_t end = std::min(problem.text.find(' ', start), problem.text.size());
      words.push_back(std::string_view(problem.text).substr(start, end - start));
      start = end + 1;
    }
    const int places = section->places;
    const std::optional<Decimal> answer = number_at(problem.answer_text, places);
    if (!answer) return {"the answer " + problem.answer_text + " is not a number at " + std::to_string(places) + " places"};
    const auto boxes = std::ranges::count(words, kBox);
    if (boxes != 1) return {"the text " + problem.text + " has " + std::to_string(boxes) + " boxes"};
    auto number = [&](std::string_view word) { return word == kBox ? answer : number_at(word, places); };
    if (partitions(settings)) {
      // n = p + p + ...: the parts are the number's places, left to right, each other than 0.
      if (words.size() < 3 || words.size() % 2 == 0 || words[1] != "=") return {"not a partition: " + problem.text};
      const std::optional<Decimal> whole = number(words[0]);
      if (!whole) return {"not a number: " + std::string(words[0])};
      std::int64_t sum = 0;
      std::int64_t previous = -1;
      for (std::size_t at = 2; at < words.size(); at += 2) {
        if (at > 2 && words[at - 1] != "+") faults.push_back("parts are added: " + problem.text);
        const std::optional<Decimal> part = number(words[at]);
        if (!part) return {"not a number: " + std::string(words[at])};
        std::int64_t column = 1;
        while (column <= part->scaled && part->scaled % (column * 10) == 0) column *= 10;
        const std::int64_t digit = part->scaled / column;
        if (part->scaled == 0 || digit > 9) faults.push_back("a part is no place's value: " + std::string(words[at]));
        if (previous >= 0 && column >= previous) faults.push_back("the parts are not in order of their places");
        if (whole->scaled / column % 10 != digit) faults.push_back("a part is not the number's: " + std::string(words[at]));
        previous = column;
        sum += part->scaled;
      }
      if (sum != whole->scaled) faults.push_back("the parts do not make the number: " + problem.text);
      if (whole->scaled < lowest_value(section->first) || whole->scaled > highest_value(section->first)) {
        faults.push_back("the number is out of the first number's range");
      }
      if (!section->trivial && words.size() < 5) faults.push_back("a trivial partition: " + problem.text);
      return faults;
    }
    const Operation operation = section->operations.front();
    if (words.size() != 5 || words[1] != sign_of(operation) || words[3] != "=") return {"not the operation: " + problem.text};
    const auto at = static_cast<std::size_t>(std::ranges::find(words, kBox) - words.begin());
    const std::string_view place = at == 0 ? "first" : at == 2 ? "second" : "result";
    const std::vector<std::string_view> allowed = box_places(settings);
    if (std::ranges::find(allowed, place) == allowed.end()) {
      faults.push_back("the box is in the " + std::string(place) + " place");
    }
    const int second_places = second_has_places(operation) ? places : 0;
    std::optional<Decimal> first = number(words[0]), second = number(words[2]), result = number(words[4]);
    if (!first || !second || !result) return {"not three numbers: " + problem.text};
    if (second_places == 0 && second->scaled % frame::power_of_ten(places) != 0) {
      faults.push_back("the second number has places: " + problem.text);
    }
    const std::int64_t whole_second = second_places == 0 ? second->scaled / frame::power_of_ten(places) : second->scaled;
    const std::int64_t a = first->scaled, c = result->scaled;
    const bool exact = operation == Operation::add        ? a + whole_second == c
                       : operation == Operation::subtract ? a - whole_second == c
                       : operation == Operation::multiply ? a * whole_second == c
                                                          : whole_second != 0 && c * whole_second == a;
    if (!exact) faults.push_back("the numbers do not make the equation: " + problem.text + " with " + problem.answer_text);
    // The operation's problem keeps the section's ranges and rules.
    Problem operation_problem;
    operation_problem.operation = operation;
    operation_problem.first = {a, places};
    operation_problem.second = {whole_second, second_places};
    if (!ProblemSpace(*section, operation).index_of(operation_problem)) {
      faults.push_back("the numbers break the section's ranges or rules: " + problem.text);
    }
    return faults;
  }

  std::vector<std::pair<std::string, std::string>> dump_fields(const Problem& problem) const override {
    return {{"operation", "\"" + problem.identity.substr(0, problem.identity.find(' ')) + "\""}};
  }

 private:
  static std::string joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (const std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
  }
};

}  // namespace

const ProblemKind& missing_kind() {
  static const MissingKind kind;
  return kind;
}

}  // namespace sumforge::practice
