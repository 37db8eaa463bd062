#include "practice/kinds/percent/percent_space.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

namespace sumforge::practice::kinds {
namespace {

std::int64_t power_of_ten(int places) {
  std::int64_t power = 1;
  for (int i = 0; i < places; ++i) power *= 10;
  return power;
}

std::int64_t first_multiple(const WholeRange& range, std::int64_t step) { return (range.low + step - 1) / step * step; }

std::uint64_t multiples(const WholeRange& range, std::int64_t step) {
  if (range.high < range.low) return 0;
  return static_cast<std::uint64_t>(range.high / step - (range.low - 1) / step);
}

std::string listed(const std::vector<std::int64_t>& numbers) {
  std::string text;
  for (const std::int64_t number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
  return text;
}

}  // namespace

// p% of a has at most `places` places when 100 divides p × a × 10^places: when a is a multiple
// of 100 / gcd(100, p × 10^places).
PercentSpace::PercentSpace(const PercentSettings& settings) : settings_(settings) {
  for (const std::int64_t percent : settings.percents) {
    const std::int64_t step = 100 / std::gcd(std::int64_t{100}, percent * power_of_ten(settings.places));
    steps_.push_back(step);
    offsets_.push_back(size_);
    size_ += multiples(settings.amounts, step);
  }
}

RationalProblem PercentSpace::at(std::uint64_t index) const {
  if (index >= size_) throw std::out_of_range("no such percentage problem");
  const auto which = static_cast<std::size_t>(std::upper_bound(offsets_.begin(), offsets_.end(), index) - offsets_.begin() - 1);
  const std::int64_t amount =
      first_multiple(settings_.amounts, steps_[which]) + static_cast<std::int64_t>(index - offsets_[which]) * steps_[which];
  const Rational percent(settings_.percents[which], 100);
  const Rational answer = percent * Rational(amount);
  return {{number_token({NumberForm::percent, percent, 0}), sign_token(Sign::of),
           number_token({NumberForm::whole, Rational(amount), 0})},
          {answer.whole() ? NumberForm::whole : NumberForm::decimal, answer, settings_.places}};
}

std::optional<std::uint64_t> PercentSpace::index_of(const ReadProblem& problem) const {
  if (problem.numbers.size() != 2 || problem.signs != std::vector<std::string>{"of"} || !problem.numbers[0].percent ||
      !problem.brackets.empty() || !problem.numbers[1].value.whole())
    return std::nullopt;
  const Rational percent = problem.numbers[0].value * Rational(100);
  const auto found = std::find(settings_.percents.begin(), settings_.percents.end(), percent.numerator());
  if (!percent.whole() || found == settings_.percents.end()) return std::nullopt;
  const auto which = static_cast<std::size_t>(found - settings_.percents.begin());
  const std::int64_t amount = problem.numbers[1].value.numerator();
  const std::int64_t first = first_multiple(settings_.amounts, steps_[which]);
  if (amount < first || amount > settings_.amounts.high || (amount - first) % steps_[which] != 0) return std::nullopt;
  return offsets_[which] + static_cast<std::uint64_t>((amount - first) / steps_[which]);
}

std::optional<SettingsFault> percent_fault(const PercentSettings& settings) {
  const std::set<std::int64_t> different(settings.percents.begin(), settings.percents.end());
  if (settings.percents.empty() || different.size() != settings.percents.size() || *different.begin() < 1 ||
      *different.rbegin() > 99)
    return SettingsFault{"percents", "different percents, each from 1 to 99 (now " + listed(settings.percents) + ")"};
  if (auto fault = range_fault("amounts", settings.amounts, 1, 1000000)) return fault;
  if (settings.places < 0 || settings.places > 2)
    return SettingsFault{"places", "0, 1 or 2 (now " + std::to_string(settings.places) + ")"};
  return std::nullopt;
}

std::vector<std::string> percent_widenings(const PercentSettings& settings) {
  return {"the percents (now " + listed(settings.percents) + ")",
          "the amounts (now " + std::to_string(settings.amounts.low) + "-" + std::to_string(settings.amounts.high) + ")",
          "the answers' places (now " + std::to_string(settings.places) + ")"};
}

}  // namespace sumforge::practice::kinds
