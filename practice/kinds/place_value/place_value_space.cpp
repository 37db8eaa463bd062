#include "practice/kinds/place_value/place_value_space.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace sumforge::practice::kinds {
namespace {

std::int64_t power_of_ten(int exponent) {
  std::int64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

int zeros(std::int64_t factor) {
  int count = 0;
  for (; factor > 1; factor /= 10) ++count;
  return count;
}

// Numbers from 1 to n: all, those not ending in 0, those with one digit not 0 (d × 10^j).
std::int64_t all_up_to(std::int64_t n) { return n < 0 ? 0 : n; }
std::int64_t not_ending_in_zero_up_to(std::int64_t n) { return n - n / 10; }
std::int64_t one_digit_up_to(std::int64_t n) {
  std::int64_t count = 0;
  for (std::int64_t power = 1; power <= n; power *= 10) count += std::min<std::int64_t>(9, n / power);
  return count;
}

std::string factors_text(const std::vector<std::int64_t>& factors) {
  std::string text;
  for (const std::int64_t factor : factors) text += (text.empty() ? "" : ",") + std::to_string(factor);
  return text;
}

}  // namespace

// The numbers with `places` places whose digits are from the range's low end up to `digits`:
// with places, their last digit is not 0; in composing, they have two places not 0 or more.
std::uint64_t PlaceValueSpace::numbers_up_to(int places, std::int64_t digits) const {
  const auto up_to = [&](std::int64_t n) {
    if (n <= 0) return std::int64_t{0};
    std::int64_t count = places == 0 ? all_up_to(n) : not_ending_in_zero_up_to(n);
    // With places, only single digits have one digit not 0 and end in one that is not.
    if (settings_.operation == PlaceValueOperation::compose) count -= places == 0 ? one_digit_up_to(n) : std::min<std::int64_t>(9, n);
    return count;
  };
  return static_cast<std::uint64_t>(up_to(digits) - up_to(settings_.digits.low - 1));
}

std::int64_t PlaceValueSpace::number_at(int places, std::uint64_t index) const {
  std::int64_t low = settings_.digits.low, high = settings_.digits.high;
  while (low < high) {  // the least digits with more than `index` numbers up to them
    const std::int64_t middle = low + (high - low) / 2;
    if (numbers_up_to(places, middle) > index) high = middle;
    else low = middle + 1;
  }
  return low;
}

PlaceValueSpace::PlaceValueSpace(const PlaceValueSettings& settings) : settings_(settings) {
  const bool compose = settings.operation == PlaceValueOperation::compose;
  for (int places = 0; places <= settings.places; ++places)
    for (const std::int64_t factor : compose ? std::vector<std::int64_t>{1} : settings.factors) {
      if (settings.operation == PlaceValueOperation::divide && places + zeros(factor) > settings.answer_places) continue;
      const std::uint64_t count = numbers_up_to(places, settings.digits.high);
      if (count == 0) continue;
      blocks_.push_back({places, factor});
      offsets_.push_back(size_);
      size_ += count;
    }
}

RationalProblem PlaceValueSpace::at(std::uint64_t index) const {
  if (index >= size_) throw std::out_of_range("no such place-value problem");
  const auto which = static_cast<std::size_t>(std::upper_bound(offsets_.begin(), offsets_.end(), index) - offsets_.begin() - 1);
  const Block& block = blocks_[which];
  const std::int64_t digits = number_at(block.places, index - offsets_[which]);
  const Rational number(digits, power_of_ten(block.places));
  const auto written = [](const Rational& value, int places) {
    return WrittenTerm{places == 0 && value.whole() ? NumberForm::whole : NumberForm::decimal, value, places};
  };
  if (settings_.operation == PlaceValueOperation::compose) {
    Expression parts;
    std::int64_t rest = digits;
    for (int place = 0; rest > 0; ++place, rest /= 10) {
      if (rest % 10 == 0) continue;
      const int places = std::max(0, block.places - place);
      const Rational part = Rational(rest % 10) * Rational(power_of_ten(place), power_of_ten(block.places));
      if (!parts.empty()) parts.insert(parts.begin(), sign_token(Sign::plus));
      parts.insert(parts.begin(), number_token(written(part, places)));
    }
    return {parts, written(number, block.places)};
  }
  const bool multiply = settings_.operation == PlaceValueOperation::multiply;
  const Rational answer = multiply ? number * Rational(block.factor) : number / Rational(block.factor);
  const int answer_places = multiply ? std::max(0, block.places - zeros(block.factor)) : block.places + zeros(block.factor);
  return {{number_token(written(number, block.places)), sign_token(multiply ? Sign::times : Sign::divided_by),
           number_token({NumberForm::whole, Rational(block.factor), 0})},
          written(answer, answer_places)};
}

std::optional<std::uint64_t> PlaceValueSpace::index_of(const ReadProblem& problem) const {
  Rational number;
  std::int64_t factor = 1;
  if (settings_.operation == PlaceValueOperation::compose) {
    if (problem.numbers.size() < 2 || !problem.brackets.empty()) return std::nullopt;
    for (const std::string& sign : problem.signs)
      if (sign != "+") return std::nullopt;
    for (const ReadNumber& part : problem.numbers) number = number + part.value;
  } else {
    const std::string sign = settings_.operation == PlaceValueOperation::multiply ? "\u00d7" : "\u00f7";
    if (problem.numbers.size() != 2 || problem.signs != std::vector<std::string>{sign} || !problem.brackets.empty() ||
        !problem.numbers[1].value.whole())
      return std::nullopt;
    number = problem.numbers[0].value;
    factor = problem.numbers[1].value.numerator();
  }
  int places = 0;
  while (places <= settings_.places && !(number * Rational(power_of_ten(places))).whole()) ++places;
  if (places > settings_.places) return std::nullopt;
  const std::int64_t digits = (number * Rational(power_of_ten(places))).numerator();
  if (digits < settings_.digits.low || digits > settings_.digits.high) return std::nullopt;
  for (std::size_t which = 0; which < blocks_.size(); ++which) {
    if (blocks_[which].places != places || blocks_[which].factor != factor) continue;
    const std::uint64_t before = numbers_up_to(places, digits);
    if (before == 0) return std::nullopt;
    // The number at that place is this one only if the block allows it: the caller compares.
    return offsets_[which] + before - 1;
  }
  return std::nullopt;
}

std::optional<SettingsFault> place_value_fault(const PlaceValueSettings& settings) {
  if (auto fault = range_fault("numbers", settings.digits, 1, 999999)) return fault;
  if (settings.places < 0 || settings.places > 3)
    return SettingsFault{"places", "0 to 3 (now " + std::to_string(settings.places) + ")"};
  if (settings.answer_places < 0 || settings.answer_places > 6)
    return SettingsFault{"answer-places", "0 to 6 (now " + std::to_string(settings.answer_places) + ")"};
  const std::set<std::int64_t> factors(settings.factors.begin(), settings.factors.end());
  const std::set<std::int64_t> powers{10, 100, 1000};
  if (settings.operation != PlaceValueOperation::compose &&
      (factors.empty() || factors.size() != settings.factors.size() ||
       !std::includes(powers.begin(), powers.end(), factors.begin(), factors.end())))
    return SettingsFault{"factors", "different factors of 10, 100 and 1000 (now " + factors_text(settings.factors) + ")"};
  return std::nullopt;
}

std::vector<std::string> place_value_widenings(const PlaceValueSettings& settings) {
  std::vector<std::string> widen{"the numbers (now " + std::to_string(settings.digits.low) + "-" +
                                     std::to_string(settings.digits.high) + ")",
                                 "the places (now " + std::to_string(settings.places) + ")"};
  if (settings.operation != PlaceValueOperation::compose)
    widen.push_back("the factors (now " + factors_text(settings.factors) + ")");
  if (settings.operation == PlaceValueOperation::divide)
    widen.push_back("the answer places (now " + std::to_string(settings.answer_places) + ")");
  return widen;
}

}  // namespace sumforge::practice::kinds
