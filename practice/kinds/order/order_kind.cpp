#include "practice/kinds/order/order_kind.h"

#include <algorithm>
#include <array>

#include "practice/kinds/fraction/kind_parts.h"
#include "practice/kinds/order/order_space.h"

namespace sumforge::practice {
namespace {

using kinds::Brackets;
using kinds::OrderSettings;
using kinds::value;

constexpr std::array<std::pair<std::string_view, Sign>, 4> kSigns{{
    {"add", Sign::plus},
    {"subtract", Sign::minus},
    {"multiply", Sign::times},
    {"divide", Sign::divided_by},
}};

const Setting kSettings[] = {
    {.name = "operations",
     .label = "Operations",
     .help = "the operations in each problem: 2 or 3 (default 2)",
     .type = SettingType::whole,
     .fallback = "2"},
    {.name = "numbers",
     .label = "Numbers",
     .help = "the numbers' range, MIN-MAX: at most 50 wide with 2 operations, 12 with 3 (default 2-12)",
     .type = SettingType::text,
     .fallback = "2-12"},
    {.name = "signs",
     .label = "Operations used",
     .help = "some of add,subtract,multiply,divide, with commas (default all four)",
     .type = SettingType::text,
     .fallback = "add,subtract,multiply,divide"},
    {.name = "brackets",
     .label = "Brackets",
     .help = "problems with brackets, without, or both (default both)",
     .type = SettingType::choice,
     .choices = {"both", "with", "without"},
     .fallback = "both"},
    {.name = "negative",
     .label = "Negative steps",
     .help = "steps of the working below 0 (default no)",
     .type = SettingType::flag,
     .fallback = "no"},
    {.name = "fractional",
     .label = "Fractional steps",
     .help = "steps of the working that are not whole, answered as fractions (default no)",
     .type = SettingType::flag,
     .fallback = "no"},
};

// The signs of "add,multiply"; none when one is not a sign's word.
std::optional<std::vector<Sign>> read_signs(std::string_view text) {
  std::vector<Sign> signs;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    const auto found = std::find_if(kSigns.begin(), kSigns.end(), [&](const auto& entry) { return entry.first == word; });
    if (found == kSigns.end()) return std::nullopt;
    signs.push_back(found->second);
    if (comma == std::string_view::npos) return signs;
    text.remove_prefix(comma + 1);
  }
}

class OrderKind final : public ProblemKind {
 public:
  std::string_view name() const override { return "order"; }
  std::string_view label() const override { return "Order of operations"; }
  std::span<const Setting> settings() const override { return kSettings; }

  std::optional<SettingFault> fault(const KindSettings& settings) const override {
    if (auto fault = kinds::choice_fault(kSettings, settings)) return fault;
    if (!kinds::read_whole(value(settings, "operations"), 2, 3)) return SettingFault{"operations", "must be 2 or 3"};
    if (!kinds::read_range(value(settings, "numbers")))
      return SettingFault{"numbers", "must be a range MIN-MAX of whole numbers"};
    if (!read_signs(value(settings, "signs")))
      return SettingFault{"signs", "must be some of add,subtract,multiply,divide with commas"};
    if (const auto fault = kinds::order_fault(read(settings))) return SettingFault{fault->setting, fault->message};
    return std::nullopt;
  }

  std::unique_ptr<KindProblems> problems(const KindSettings& settings) const override {
    return std::make_unique<kinds::SpaceProblems<kinds::OrderSpace>>(name(), kinds::OrderSpace(read(settings)), false);
  }

  std::vector<std::string> widenings(const KindSettings& settings, std::uint64_t) const override {
    return kinds::order_widenings(read(settings));
  }

  ProblemForm form(const KindSettings&) const override { return ProblemForm::line_with_fractions; }
  std::string default_title(const KindSettings&) const override { return "Order of operations"; }

  std::vector<std::string> check(const KindSettings& settings, const Problem& problem) const override {
    const OrderSettings rules = read(settings);
    const auto read_back = read_problem(problem.text);
    if (!read_back || read_back->signs.size() != static_cast<std::size_t>(rules.operations))
      return {"not a problem of " + std::to_string(rules.operations) + " operations: " + problem.text};
    std::vector<std::string> faults;
    for (const ReadNumber& number : read_back->numbers)
      if (number.fraction || !number.value.whole() || number.value < Rational(rules.numbers.low) ||
          Rational(rules.numbers.high) < number.value)
        faults.push_back(number.text + " is not a whole number in " + kinds::range_text(rules.numbers));
    for (const std::string& sign : read_back->signs)
      if (std::none_of(rules.signs.begin(), rules.signs.end(), [&](Sign allowed) { return sign_text(allowed) == sign; }))
        faults.push_back("the sign " + sign + " is not one of the signs asked");
    if (read_back->brackets.size() > 1) faults.push_back("more than one pair of brackets: " + problem.text);
    if (rules.brackets == Brackets::with && read_back->brackets.empty()) faults.push_back("no brackets: " + problem.text);
    if (rules.brackets == Brackets::without && !read_back->brackets.empty()) faults.push_back("brackets: " + problem.text);
    if (!read_back->brackets.empty()) {
      std::string plain;
      for (const char c : problem.text)
        if (c != '(' && c != ')') plain += c;
      if (read_problem(plain)->tree == read_back->tree) faults.push_back("brackets that change nothing: " + problem.text);
    }
    for (const Rational& step : read_back->steps) {
      if (!rules.negative_steps && step < Rational(0)) faults.push_back("a step below 0 in " + problem.text);
      if (!rules.fractional_steps && !step.whole()) faults.push_back("a step not whole in " + problem.text);
    }
    if (!faults.empty()) return faults;
    return kinds::answer_faults(problem, read_back->answer, NumberForm::fraction, 0);
  }

 private:
  static OrderSettings read(const KindSettings& settings) {
    OrderSettings read_settings;
    read_settings.operations = value(settings, "operations") == "3" ? 3 : 2;
    read_settings.numbers = kinds::read_range(value(settings, "numbers")).value_or(kinds::WholeRange{});
    read_settings.signs = read_signs(value(settings, "signs")).value_or(std::vector<Sign>{});
    const std::string_view brackets = value(settings, "brackets");
    read_settings.brackets = brackets == "with" ? Brackets::with : brackets == "without" ? Brackets::without : Brackets::both;
    read_settings.negative_steps = value(settings, "negative") == "yes";
    read_settings.fractional_steps = value(settings, "fractional") == "yes";
    return read_settings;
  }
};

}  // namespace

const ProblemKind& order_kind() {
  static const OrderKind kind;
  return kind;
}

}  // namespace sumforge::practice
