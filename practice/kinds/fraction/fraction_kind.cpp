#include "practice/kinds/fraction/fraction_kind.h"

#include <array>

#include "practice/kinds/fraction/kind_parts.h"
#include "practice/rational_answer.h"

namespace sumforge::practice {
namespace {

using kinds::DenominatorPairs;
using kinds::FractionOperation;
using kinds::FractionSettings;
using kinds::value;

constexpr std::array<std::pair<std::string_view, FractionOperation>, 6> kOperations{{
    {"add", FractionOperation::add},
    {"subtract", FractionOperation::subtract},
    {"multiply", FractionOperation::multiply},
    {"multiply-whole", FractionOperation::multiply_whole},
    {"divide-whole", FractionOperation::divide_whole},
    {"of", FractionOperation::of},
}};
constexpr std::array<std::pair<std::string_view, DenominatorPairs>, 3> kPairs{{
    {"no", DenominatorPairs::any},
    {"yes", DenominatorPairs::related},
    {"same", DenominatorPairs::same},
}};

const Setting kDenominators{.name = "denominators",
                            .label = "Denominators",
                            .help = "the denominators' range, MIN-MAX, from 2 (default 2-12)",
                            .type = SettingType::text,
                            .fallback = "2-12"};
const Setting kRelated{.name = "related",
                       .label = "Denominators related",
                       .help = "add and subtract: yes, one denominator a multiple of the other; same; or no, any",
                       .type = SettingType::choice,
                       .choices = {"no", "yes", "same"},
                       .fallback = "no"};

const Setting kFractionSettings[] = {
    {.name = "operation",
     .label = "Operation",
     .help = "add, subtract, multiply, multiply-whole (2/3 \u00d7 4), divide-whole (3/4 \u00f7 2) or of (3/4 of 24)",
     .type = SettingType::choice,
     .choices = {"add", "subtract", "multiply", "multiply-whole", "divide-whole", "of"},
     .fallback = "add",
     .positional = true},
    kDenominators,
    kRelated,
    {.name = "improper",
     .label = "Improper fractions",
     .help = "fractions above 1 (below 3) as well as proper ones (default no)",
     .type = SettingType::flag,
     .fallback = "no"},
    {.name = "answers",
     .label = "Answers above 1",
     .help = "the key's answers above 1: fraction (7/3) or mixed (2 1/3)",
     .type = SettingType::choice,
     .choices = {"fraction", "mixed"},
     .fallback = "fraction"},
    {.name = "factors",
     .label = "Whole numbers",
     .help = "multiply-whole and divide-whole: the whole numbers' range, MIN-MAX (default 2-10)",
     .type = SettingType::text,
     .fallback = "2-10"},
    {.name = "amounts",
     .label = "Amounts",
     .help = "of: the amounts' range, MIN-MAX (default 2-100)",
     .type = SettingType::text,
     .fallback = "2-100"},
};

const Setting kMixedSettings[] = {
    {.name = "operation",
     .label = "Operation",
     .help = "add, subtract or multiply-whole (1 1/2 \u00d7 3)",
     .type = SettingType::choice,
     .choices = {"add", "subtract", "multiply-whole"},
     .fallback = "add",
     .positional = true},
    kDenominators,
    kRelated,
    {.name = "wholes",
     .label = "Whole parts",
     .help = "the whole parts' range, MIN-MAX, from 1 (default 1-3)",
     .type = SettingType::text,
     .fallback = "1-3"},
    {.name = "factors",
     .label = "Whole numbers",
     .help = "multiply-whole: the whole numbers' range, MIN-MAX (default 2-5)",
     .type = SettingType::text,
     .fallback = "2-5"},
};

template <class Table>
auto looked_up(const Table& table, std::string_view name) -> std::optional<decltype(table[0].second)> {
  for (const auto& [text, meaning] : table)
    if (text == name) return meaning;
  return std::nullopt;
}

class FractionFamilyKind final : public ProblemKind {
 public:
  explicit FractionFamilyKind(bool mixed) : mixed_(mixed) {}

  std::string_view name() const override { return mixed_ ? "mixed" : "fraction"; }
  std::string_view label() const override { return mixed_ ? "Mixed numbers" : "Fractions"; }
  std::span<const Setting> settings() const override {
    if (mixed_) return kMixedSettings;
    return kFractionSettings;
  }

  bool applies(const Setting& setting, const KindSettings& settings) const override {
    const auto operation = looked_up(kOperations, value(settings, "operation"));
    if (!operation) return true;
    const bool whole_second = *operation == FractionOperation::multiply_whole ||
                              *operation == FractionOperation::divide_whole || *operation == FractionOperation::of;
    if (setting.name == "related") return !whole_second;
    if (setting.name == "factors")
      return *operation == FractionOperation::multiply_whole || *operation == FractionOperation::divide_whole;
    if (setting.name == "amounts") return *operation == FractionOperation::of;
    if (setting.name == "answers") return *operation != FractionOperation::of;
    return true;
  }

  std::optional<SettingFault> fault(const KindSettings& settings) const override {
    if (auto fault = kinds::choice_fault(this->settings(), settings)) return fault;
    for (const Setting& setting : this->settings())
      if (setting.type == SettingType::text && !kinds::read_range(value(settings, setting.name)))
        return SettingFault{std::string(setting.name), "must be a range MIN-MAX of whole numbers"};
    if (const auto fault = kinds::fraction_fault(read(settings))) return SettingFault{fault->setting, fault->message};
    return std::nullopt;
  }

  std::unique_ptr<KindProblems> problems(const KindSettings& settings) const override {
    const FractionSettings read_settings = read(settings);
    const bool commutes = read_settings.operation == FractionOperation::add ||
                          read_settings.operation == FractionOperation::multiply;
    return std::make_unique<kinds::SpaceProblems<kinds::FractionSpace>>(name(), kinds::FractionSpace(read_settings),
                                                                         commutes);
  }

  std::vector<std::string> widenings(const KindSettings& settings, std::uint64_t) const override {
    return kinds::fraction_widenings(read(settings));
  }

  ProblemForm form(const KindSettings&) const override { return ProblemForm::line_with_fractions; }

  bool answers_on_number_pad() const override { return false; }

  // As the key gives it: a fraction or mixed number in simplest form, as the sheet asks; where
  // the key gives a mixed number ("2 1/3"), an improper fraction ("7/3") is not yet the answer.
  bool answer_right(std::string_view typed, const Problem& problem) const override {
    const std::optional<WrittenNumber> answer = parse_written_number(problem.answer_text);
    if (!answer || !is_fraction_answer(typed, answer->value, FractionAnswerRules{})) return false;
    if (problem.answer_text.find(' ') == std::string::npos) return true;
    const std::size_t bar = typed.find('/');
    if (bar == std::string_view::npos) return true;
    // A whole part stands apart from the numerator: "2 1/3", not "7/3" nor "7 / 3".
    std::string_view numerator_side = typed.substr(0, bar);
    const std::size_t first = numerator_side.find_first_not_of(' ');
    const std::size_t last = numerator_side.find_last_not_of(' ');
    return first != std::string_view::npos &&
           numerator_side.substr(first, last - first + 1).find(' ') != std::string_view::npos;
  }

  std::string default_title(const KindSettings& settings) const override {
    const auto operation = looked_up(kOperations, value(settings, "operation")).value_or(FractionOperation::add);
    const std::string noun = mixed_ ? "mixed numbers" : "fractions";
    switch (operation) {
      case FractionOperation::add:
        return "Adding " + noun;
      case FractionOperation::subtract:
        return "Subtracting " + noun;
      case FractionOperation::multiply:
      case FractionOperation::multiply_whole:
        return "Multiplying " + noun;
      case FractionOperation::divide_whole:
        return "Dividing " + noun;
      case FractionOperation::of:
        return "Fractions of amounts";
    }
    return "Fractions";
  }

  std::vector<std::string> check(const KindSettings& settings, const Problem& problem) const override {
    const FractionSettings rules = read(settings);
    const auto read_back = read_problem(problem.text);
    if (!read_back || read_back->numbers.size() != 2 || !read_back->brackets.empty())
      return {"not a problem of two numbers: " + problem.text};
    if (read_back->signs[0] != sign_text(sign_of(rules.operation))) return {"not the operation: " + problem.text};
    std::vector<std::string> faults;
    const bool whole_second = rules.operation == FractionOperation::multiply_whole ||
                              rules.operation == FractionOperation::divide_whole || rules.operation == FractionOperation::of;
    const auto operand_faults = [&](const ReadNumber& number) {
      const auto written = parse_written_number(number.text);
      const Rational& value = number.value;
      const std::int64_t whole_part = value.numerator() / value.denominator();
      if (!number.fraction || !written || !written->simplest) faults.push_back(number.text + " is not a fraction in simplest form");
      else if (number.mixed != mixed_) faults.push_back(number.text + (mixed_ ? " is not a mixed number" : " is a mixed number"));
      else if (value.denominator() < rules.denominators.low || value.denominator() > rules.denominators.high)
        faults.push_back(number.text + ": its denominator is outside " + kinds::range_text(rules.denominators));
      else if (mixed_ && (whole_part < rules.wholes.low || whole_part > rules.wholes.high))
        faults.push_back(number.text + ": its whole part is outside " + kinds::range_text(rules.wholes));
      else if (!mixed_ && !(value < Rational(rules.improper ? 3 : 1)))
        faults.push_back(number.text + (rules.improper ? " is 3 or more" : " is not a proper fraction"));
    };
    const ReadNumber& first = read_back->numbers[0];
    const ReadNumber& second = read_back->numbers[1];
    operand_faults(first);
    if (!whole_second) {
      operand_faults(second);
      const std::int64_t a = first.value.denominator(), b = second.value.denominator();
      if (rules.pairs == DenominatorPairs::same && a != b) faults.push_back("the denominators are not the same");
      if (rules.pairs == DenominatorPairs::related && (a == b || (a % b != 0 && b % a != 0)))
        faults.push_back("the denominators are not related");
      if (rules.operation == FractionOperation::subtract && !(second.value < first.value))
        faults.push_back("the difference is not above 0");
    } else {
      const kinds::WholeRange range = rules.operation == FractionOperation::of ? rules.amounts : rules.factors;
      if (second.fraction || !second.value.whole() || second.value < Rational(range.low) || Rational(range.high) < second.value)
        faults.push_back(second.text + " is not a whole number in " + kinds::range_text(range));
    }
    if (!faults.empty()) return faults;
    const Rational worked = read_back->answer;
    NumberForm form = mixed_ || rules.mixed_answers ? NumberForm::mixed : NumberForm::fraction;
    if (rules.operation == FractionOperation::of) {
      if (!worked.whole()) return {"the answer of " + problem.text + " is not whole"};
      form = NumberForm::whole;
    }
    return kinds::answer_faults(problem, worked, form, 0);
  }

 private:
  bool mixed_;

  // The settings as the space takes them; those with a fault of their own's text read as none
  // (fault() finds them first).
  FractionSettings read(const KindSettings& settings) const {
    FractionSettings read_settings;
    read_settings.operation = looked_up(kOperations, value(settings, "operation")).value_or(FractionOperation::add);
    read_settings.denominators = kinds::read_range(value(settings, "denominators")).value_or(kinds::WholeRange{});
    read_settings.pairs = looked_up(kPairs, value(settings, "related")).value_or(DenominatorPairs::any);
    read_settings.factors = kinds::read_range(value(settings, "factors")).value_or(kinds::WholeRange{});
    if (mixed_) {
      read_settings.mixed_operands = true;
      read_settings.wholes = kinds::read_range(value(settings, "wholes")).value_or(kinds::WholeRange{});
    } else {
      read_settings.improper = value(settings, "improper") == "yes";
      read_settings.mixed_answers = value(settings, "answers") == "mixed";
      read_settings.amounts = kinds::read_range(value(settings, "amounts")).value_or(kinds::WholeRange{});
    }
    return read_settings;
  }
};

}  // namespace

const ProblemKind& fraction_family_kind(bool mixed) {
  static const FractionFamilyKind fractions(false), mixed_numbers(true);
  return mixed ? mixed_numbers : fractions;
}

const ProblemKind& fraction_kind() { return fraction_family_kind(false); }

}  // namespace sumforge::practice
