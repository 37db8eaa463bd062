#include "practice/kinds/percent/percent_kind.h"

#include "practice/kinds/fraction/kind_parts.h"
#include "practice/kinds/percent/percent_space.h"

namespace sumforge::practice {
namespace {

using kinds::PercentSettings;
using kinds::value;

const Setting kSettings[] = {
    {.name = "percents",
     .label = "Percents",
     .help = "the percents, different, each 1 to 99, with commas: 5,10,20,25,50",
     .type = SettingType::text,
     .fallback = "5,10,20,25,50"},
    {.name = "amounts",
     .label = "Amounts",
     .help = "the amounts' range, MIN-MAX (default 20-900)",
     .type = SettingType::text,
     .fallback = "20-900"},
    {.name = "places",
     .label = "Decimal places of the answers",
     .help = "the answers' decimal places, at most: 0, 1 or 2 (default 0)",
     .type = SettingType::whole,
     .fallback = "0"},
};

class PercentKind final : public ProblemKind {
 public:
  std::string_view name() const override { return "percent"; }
  std::string_view label() const override { return "Percentages"; }
  std::span<const Setting> settings() const override { return kSettings; }

  std::optional<SettingFault> fault(const KindSettings& settings) const override {
    if (!kinds::read_list(value(settings, "percents")))
      return SettingFault{"percents", "must be whole numbers with commas: 5,10,20"};
    if (!kinds::read_range(value(settings, "amounts")))
      return SettingFault{"amounts", "must be a range MIN-MAX of whole numbers"};
    if (!kinds::read_whole(value(settings, "places"), 0, 2)) return SettingFault{"places", "must be 0, 1 or 2"};
    if (const auto fault = kinds::percent_fault(read(settings))) return SettingFault{fault->setting, fault->message};
    return std::nullopt;
  }

  std::unique_ptr<KindProblems> problems(const KindSettings& settings) const override {
    return std::make_unique<kinds::SpaceProblems<kinds::PercentSpace>>(name(), kinds::PercentSpace(read(settings)), false);
  }

  std::vector<std::string> widenings(const KindSettings& settings, std::uint64_t) const override {
    return kinds::percent_widenings(read(settings));
  }

  ProblemForm form(const KindSettings&) const override { return ProblemForm::line_with_fractions; }
  std::string default_title(const KindSettings&) const override { return "Percentages of amounts"; }

  std::vector<std::string> check(const KindSettings& settings, const Problem& problem) const override {
    const PercentSettings rules = read(settings);
    const auto read_back = read_problem(problem.text);
    if (!read_back || read_back->numbers.size() != 2 || read_back->signs != std::vector<std::string>{"of"} ||
        !read_back->numbers[0].percent || read_back->numbers[1].percent)
      return {"not a percentage of an amount: " + problem.text};
    std::vector<std::string> faults;
    const Rational percent = read_back->numbers[0].value * Rational(100);
    const Rational amount = read_back->numbers[1].value;
    if (!percent.whole() ||
        std::find(rules.percents.begin(), rules.percents.end(), percent.numerator()) == rules.percents.end())
      faults.push_back(read_back->numbers[0].text + " is not one of the percents " + kinds::list_text(rules.percents));
    if (!amount.whole() || amount < Rational(rules.amounts.low) || Rational(rules.amounts.high) < amount)
      faults.push_back(read_back->numbers[1].text + " is not a whole amount in " + kinds::range_text(rules.amounts));
    if (!decimal_text(read_back->answer, rules.places))
      faults.push_back("the answer of " + problem.text + " has more than " + std::to_string(rules.places) + " places");
    if (!faults.empty()) return faults;
    return kinds::answer_faults(problem, read_back->answer, NumberForm::decimal, rules.places);
  }

 private:
  static PercentSettings read(const KindSettings& settings) {
    PercentSettings read_settings;
    read_settings.percents = kinds::read_list(value(settings, "percents")).value_or(std::vector<std::int64_t>{});
    read_settings.amounts = kinds::read_range(value(settings, "amounts")).value_or(kinds::WholeRange{});
    read_settings.places = static_cast<int>(kinds::read_whole(value(settings, "places"), 0, 2).value_or(0));
    return read_settings;
  }
};

}  // namespace

const ProblemKind& percent_kind() {
  static const PercentKind kind;
  return kind;
}

}  // namespace sumforge::practice
