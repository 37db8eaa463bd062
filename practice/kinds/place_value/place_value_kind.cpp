#include "practice/kinds/place_value/place_value_kind.h"

#include <algorithm>

#include "practice/kinds/fraction/kind_parts.h"
#include "practice/kinds/place_value/place_value_space.h"

namespace sumforge::practice {
namespace {

using kinds::PlaceValueOperation;
using kinds::PlaceValueSettings;
using kinds::value;

const Setting kSettings[] = {
    {.name = "operation",
     .label = "Operation",
     .help = "multiply or divide by 10, 100 or 1000, or compose a number from its places (4000 + 300 + 6)",
     .type = SettingType::choice,
     .choices = {"multiply", "divide", "compose"},
     .fallback = "multiply",
     .positional = true},
    {.name = "numbers",
     .label = "Numbers",
     .help = "the numbers by their digits read as a whole number, MIN-MAX: 1-999 takes 3.4 and 560 (default 1-999)",
     .type = SettingType::text,
     .fallback = "1-999"},
    {.name = "places",
     .label = "Decimal places",
     .help = "the number's decimal places, at most: 0 to 3 (default 1)",
     .type = SettingType::whole,
     .fallback = "1"},
    {.name = "factors",
     .label = "Multiplied or divided by",
     .help = "multiply and divide: some of 10,100,1000 (default all three)",
     .type = SettingType::text,
     .fallback = "10,100,1000"},
    {.name = "answer-places",
     .label = "Decimal places of the answers",
     .help = "divide: the answers' decimal places, at most: 0 to 6 (default 3)",
     .type = SettingType::whole,
     .fallback = "3"},
};

int places_of(std::string_view text) {
  const std::size_t point = text.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

class PlaceValueKind final : public ProblemKind {
 public:
  std::string_view name() const override { return "place-value"; }
  std::string_view label() const override { return "Place value"; }
  std::span<const Setting> settings() const override { return kSettings; }

  bool applies(const Setting& setting, const KindSettings& settings) const override {
    const std::string_view operation = value(settings, "operation");
    if (setting.name == "factors") return operation != "compose";
    if (setting.name == "answer-places") return operation == "divide";
    return true;
  }

  std::optional<SettingFault> fault(const KindSettings& settings) const override {
    if (auto fault = kinds::choice_fault(kSettings, settings)) return fault;
    if (!kinds::read_range(value(settings, "numbers")))
      return SettingFault{"numbers", "must be a range MIN-MAX of whole numbers"};
    if (!kinds::read_whole(value(settings, "places"), 0, 3)) return SettingFault{"places", "must be 0 to 3"};
    if (!kinds::read_list(value(settings, "factors")))
      return SettingFault{"factors", "must be some of 10,100,1000 with commas"};
    if (!kinds::read_whole(value(settings, "answer-places"), 0, 6)) return SettingFault{"answer-places", "must be 0 to 6"};
    if (const auto fault = kinds::place_value_fault(read(settings))) return SettingFault{fault->setting, fault->message};
    return std::nullopt;
  }

  std::unique_ptr<KindProblems> problems(const KindSettings& settings) const override {
    return std::make_unique<kinds::SpaceProblems<kinds::PlaceValueSpace>>(name(), kinds::PlaceValueSpace(read(settings)),
                                                                           false);
  }

  std::vector<std::string> widenings(const KindSettings& settings, std::uint64_t) const override {
    return kinds::place_value_widenings(read(settings));
  }

  ProblemForm form(const KindSettings&) const override { return ProblemForm::line_with_fractions; }

  std::string default_title(const KindSettings& settings) const override {
    const std::string_view operation = value(settings, "operation");
    if (operation == "compose") return "Place value: composing numbers";
    return operation == "divide" ? "Dividing by 10, 100 and 1000" : "Multiplying by 10, 100 and 1000";
  }

  std::vector<std::string> check(const KindSettings& settings, const Problem& problem) const override {
    const PlaceValueSettings rules = read(settings);
    const auto read_back = read_problem(problem.text);
    if (!read_back || !read_back->brackets.empty() || read_back->numbers.size() < 2)
      return {"not a place-value problem: " + problem.text};
    std::vector<std::string> faults;
    const auto number_faults = [&](const ReadNumber& number) {
      if (number.fraction || number.percent) {
        faults.push_back(number.text + " is not a decimal");
        return;
      }
      const int places = places_of(number.text);
      if (places > rules.places) faults.push_back(number.text + " has more than " + std::to_string(rules.places) + " places");
      if (places > 0 && number.text.back() == '0') faults.push_back(number.text + " ends in a 0 after the point");
      Rational read_digits = number.value;
      for (int place = 0; place < places; ++place) read_digits = read_digits * Rational(10);
      if (read_digits < Rational(rules.digits.low) || Rational(rules.digits.high) < read_digits)
        faults.push_back(number.text + ": its digits are outside " + kinds::range_text(rules.digits));
    };
    if (rules.operation == PlaceValueOperation::compose) {
      Rational previous_place;
      for (std::size_t i = 0; i < read_back->numbers.size(); ++i) {
        const ReadNumber& part = read_back->numbers[i];
        const std::size_t figures =
            std::count_if(part.text.begin(), part.text.end(), [](char c) { return c >= '1' && c <= '9'; });
        if (part.fraction || part.percent || figures != 1) faults.push_back(part.text + " is not one place's part");
        if (i > 0 && (read_back->signs[i - 1] != "+" || !(part.value < previous_place)))
          faults.push_back("the parts of " + problem.text + " are not added largest first");
        previous_place = part.value;
      }
      ReadNumber whole{problem.answer_text, read_back->answer};
      number_faults(whole);
    } else {
      const std::string sign = rules.operation == PlaceValueOperation::multiply ? "\u00d7" : "\u00f7";
      const Rational factor = read_back->numbers[1].value;
      if (read_back->numbers.size() != 2 || read_back->signs[0] != sign) return {"not the operation: " + problem.text};
      number_faults(read_back->numbers[0]);
      if (!factor.whole() || std::find(rules.factors.begin(), rules.factors.end(), factor.numerator()) == rules.factors.end())
        faults.push_back(read_back->numbers[1].text + " is not one of " + kinds::list_text(rules.factors));
      if (rules.operation == PlaceValueOperation::divide && !decimal_text(read_back->answer, rules.answer_places))
        faults.push_back("the answer of " + problem.text + " has more than " + std::to_string(rules.answer_places) + " places");
    }
    if (!faults.empty()) return faults;
    return kinds::answer_faults(problem, read_back->answer, NumberForm::decimal, 6);
  }

 private:
  static PlaceValueSettings read(const KindSettings& settings) {
    PlaceValueSettings read_settings;
    const std::string_view operation = value(settings, "operation");
    read_settings.operation = operation == "divide"    ? PlaceValueOperation::divide
                              : operation == "compose" ? PlaceValueOperation::compose
                                                       : PlaceValueOperation::multiply;
    read_settings.digits = kinds::read_range(value(settings, "numbers")).value_or(kinds::WholeRange{});
    read_settings.places = static_cast<int>(kinds::read_whole(value(settings, "places"), 0, 3).value_or(0));
    read_settings.factors = kinds::read_list(value(settings, "factors")).value_or(std::vector<std::int64_t>{});
    read_settings.answer_places = static_cast<int>(kinds::read_whole(value(settings, "answer-places"), 0, 6).value_or(3));
    return read_settings;
  }
};

}  // namespace

const ProblemKind& place_value_kind() {
  static const PlaceValueKind kind;
  return kind;
}

}  // namespace sumforge::practice
