#include "practice/kinds/fraction/fraction_space.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace sumforge::practice::kinds {
namespace {

bool commutes(FractionOperation operation) {
  return operation == FractionOperation::add || operation == FractionOperation::multiply;
}
bool whole_second(FractionOperation operation) {
  return operation == FractionOperation::multiply_whole || operation == FractionOperation::divide_whole ||
         operation == FractionOperation::of;
}

std::int64_t width(WholeRange range) { return range.high < range.low ? 0 : range.high - range.low + 1; }

// The multiples of `step` in the range.
std::int64_t multiples(WholeRange range, std::int64_t step) {
  if (range.high < range.low || range.high < step) return 0;
  const std::int64_t low = std::max(range.low, step);
  return range.high / step - (low - 1) / step;
}
std::int64_t first_multiple(WholeRange range, std::int64_t step) {
  const std::int64_t low = std::max(range.low, step);
  return (low + step - 1) / step * step;
}

// Whether two denominators are paired, the first printed first.
bool paired(const FractionSettings& settings, std::int64_t first, std::int64_t second) {
  if (commutes(settings.operation) && first > second) return false;  // counted the other way round
  switch (settings.pairs) {
    case DenominatorPairs::same:
      return first == second;
    case DenominatorPairs::related:
      return first != second && (first % second == 0 || second % first == 0);
    case DenominatorPairs::any:
      return true;
  }
  return true;
}

}  // namespace

Sign sign_of(FractionOperation operation) {
  switch (operation) {
    case FractionOperation::add:
      return Sign::plus;
    case FractionOperation::subtract:
      return Sign::minus;
    case FractionOperation::multiply:
    case FractionOperation::multiply_whole:
      return Sign::times;
    case FractionOperation::divide_whole:
      return Sign::divided_by;
    case FractionOperation::of:
      return Sign::of;
  }
  return Sign::plus;
}

FractionSpace::FractionSpace(const FractionSettings& settings) : settings_(settings) {
  const std::int64_t low = settings.denominators.low;
  for (std::int64_t denominator = low; denominator <= settings.denominators.high; ++denominator) {
    std::vector<Rational> list;
    const std::int64_t numerators = settings.improper && !settings.mixed_operands ? 3 * denominator : denominator;
    for (std::int64_t whole = settings.mixed_operands ? settings.wholes.low : 0;
         whole <= (settings.mixed_operands ? settings.wholes.high : 0); ++whole)
      for (std::int64_t numerator = 1; numerator < numerators; ++numerator)
        if (std::gcd(numerator, denominator) == 1) list.push_back(Rational(whole) + Rational(numerator, denominator));
    lists_.push_back(std::move(list));
  }
  const std::size_t count = lists_.size();
  for (std::size_t first = 0; first < count; ++first)
    for (std::size_t second = 0; second < (whole_second(settings.operation) ? 1 : count); ++second) {
      const auto first_denominator = low + static_cast<std::int64_t>(first);
      const auto second_denominator = low + static_cast<std::int64_t>(second);
      if (!whole_second(settings.operation) && !paired(settings, first_denominator, second_denominator)) continue;
      Block block{first, second, {0}};
      for (std::size_t operand = 0; operand < lists_[first].size(); ++operand)
        block.prefix.push_back(block.prefix.back() + seconds_for(block, operand));
      if (block.prefix.back() == 0) continue;
      block_offsets_.push_back(size_);
      size_ += block.prefix.back();
      blocks_.push_back(std::move(block));
    }
}

// The second operands a block allows beside its first operand number `first`: for a
// subtraction those below it, for a commuting operation on one list those from it on.
std::uint64_t FractionSpace::seconds_for(const Block& block, std::size_t first) const {
  const std::vector<Rational>& seconds = lists_[block.second_list];
  const Rational& value = lists_[block.first_list][first];
  switch (settings_.operation) {
    case FractionOperation::multiply_whole:
    case FractionOperation::divide_whole:
      return static_cast<std::uint64_t>(width(settings_.factors));
    case FractionOperation::of:
      return static_cast<std::uint64_t>(multiples(settings_.amounts, value.denominator()));
    case FractionOperation::subtract:
      return static_cast<std::uint64_t>(std::lower_bound(seconds.begin(), seconds.end(), value) - seconds.begin());
    case FractionOperation::add:
    case FractionOperation::multiply:
      return block.first_list == block.second_list ? seconds.size() - first : seconds.size();
  }
  return 0;
}

WrittenTerm FractionSpace::operand(const Rational& value) const {
  return {settings_.mixed_operands ? NumberForm::mixed : NumberForm::fraction, value, 0};
}

RationalProblem FractionSpace::at(std::uint64_t index) const {
  if (index >= size_) throw std::out_of_range("no such fraction problem");
  const auto block_at = static_cast<std::size_t>(
      std::upper_bound(block_offsets_.begin(), block_offsets_.end(), index) - block_offsets_.begin() - 1);
  const Block& block = blocks_[block_at];
  const std::uint64_t local = index - block_offsets_[block_at];
  const auto first = static_cast<std::size_t>(
      std::upper_bound(block.prefix.begin(), block.prefix.end(), local) - block.prefix.begin() - 1);
  const auto second = static_cast<std::int64_t>(local - block.prefix[first]);
  const Rational& value = lists_[block.first_list][first];

  WrittenTerm other;
  Rational answer;
  switch (settings_.operation) {
    case FractionOperation::multiply_whole:
    case FractionOperation::divide_whole: {
      other = {NumberForm::whole, Rational(settings_.factors.low + second), 0};
      answer = settings_.operation == FractionOperation::multiply_whole ? value * other.value : value / other.value;
      break;
    }
    case FractionOperation::of:
      other = {NumberForm::whole, Rational(first_multiple(settings_.amounts, value.denominator()) +
                                           second * value.denominator()), 0};
      answer = value * other.value;
      break;
    case FractionOperation::subtract:
      other = operand(lists_[block.second_list][static_cast<std::size_t>(second)]);
      answer = value - other.value;
      break;
    case FractionOperation::add:
    case FractionOperation::multiply: {
      const std::size_t offset = block.first_list == block.second_list ? first : 0;
      other = operand(lists_[block.second_list][offset + static_cast<std::size_t>(second)]);
      answer = settings_.operation == FractionOperation::add ? value + other.value : value * other.value;
      break;
    }
  }
  const bool mixed = (settings_.mixed_answers || settings_.mixed_operands) && !answer.whole();
  const WrittenTerm answer_term{answer.whole() ? NumberForm::whole : mixed ? NumberForm::mixed : NumberForm::fraction,
                                answer, 0};
  return {{number_token(operand(value)), sign_token(sign_of(settings_.operation)), number_token(other)}, answer_term};
}

bool FractionSpace::commutes() const { return kinds::commutes(settings_.operation); }

std::optional<std::uint64_t> FractionSpace::index_of(const ReadProblem& problem) const {
  if (problem.numbers.size() != 2 || problem.signs.size() != 1 || !problem.brackets.empty() ||
      problem.signs[0] != sign_text(sign_of(settings_.operation)))
    return std::nullopt;
  Rational first = problem.numbers[0].value, second = problem.numbers[1].value;
  // Counted with the smaller denominator first, or the smaller of one denominator.
  if (commutes() && (first.denominator() > second.denominator() ||
                     (first.denominator() == second.denominator() && second < first)))
    std::swap(first, second);
  const std::int64_t low = settings_.denominators.low;
  const auto list_of = [&](const Rational& value) -> std::optional<std::size_t> {
    if (value.denominator() < low || value.denominator() > settings_.denominators.high) return std::nullopt;
    return static_cast<std::size_t>(value.denominator() - low);
  };
  const auto first_list = list_of(first);
  const auto second_list = whole_second(settings_.operation) ? std::optional<std::size_t>(0) : list_of(second);
  if (!first_list || !second_list) return std::nullopt;
  const auto place = [&](std::size_t list, const Rational& value) -> std::optional<std::size_t> {
    const auto& values = lists_[list];
    const auto found = std::lower_bound(values.begin(), values.end(), value);
    if (found == values.end() || *found != value) return std::nullopt;
    return static_cast<std::size_t>(found - values.begin());
  };
  const auto first_place = place(*first_list, first);
  if (!first_place) return std::nullopt;
  for (std::size_t at_block = 0; at_block < blocks_.size(); ++at_block) {
    const Block& block = blocks_[at_block];
    if (block.first_list != *first_list || block.second_list != *second_list) continue;
    std::int64_t second_place = -1;
    switch (settings_.operation) {
      case FractionOperation::multiply_whole:
      case FractionOperation::divide_whole:
        if (second.whole()) second_place = second.numerator() - settings_.factors.low;
        break;
      case FractionOperation::of:
        if (second.whole() && second.numerator() % first.denominator() == 0)
          second_place = (second.numerator() - first_multiple(settings_.amounts, first.denominator())) / first.denominator();
        break;
      case FractionOperation::subtract:
      case FractionOperation::add:
      case FractionOperation::multiply:
        if (const auto found = place(block.second_list, second))
          second_place = static_cast<std::int64_t>(*found) -
                         (commutes() && block.first_list == block.second_list ? static_cast<std::int64_t>(*first_place) : 0);
        break;
    }
    if (second_place < 0 || static_cast<std::uint64_t>(second_place) >= seconds_for(block, *first_place)) return std::nullopt;
    return block_offsets_[at_block] + block.prefix[*first_place] + static_cast<std::uint64_t>(second_place);
  }
  return std::nullopt;
}

std::string range_text(WholeRange range) { return std::to_string(range.low) + "-" + std::to_string(range.high); }

std::optional<SettingsFault> range_fault(std::string setting, WholeRange range, std::int64_t least, std::int64_t most) {
  if (range.low >= least && range.high <= most && range.low <= range.high) return std::nullopt;
  return SettingsFault{std::move(setting), "from " + std::to_string(least) + " to " + std::to_string(most) +
                                               ", the lower first (now " + range_text(range) + ")"};
}

std::optional<std::string> too_few(std::uint64_t allowed, std::uint64_t asked, const std::vector<std::string>& widen) {
  if (allowed >= asked) return std::nullopt;
  std::string text;
  for (const std::string& item : widen) text += item + ", ";
  if (!text.empty()) text.resize(text.size() - 2);
  return "these settings allow " + std::to_string(allowed) + " different problems; the sheet asks for " +
         std::to_string(asked) + "; widen " + text + " or ask for fewer problems";
}

std::optional<SettingsFault> fraction_fault(const FractionSettings& settings) {
  if (auto fault = range_fault("denominators", settings.denominators, 2, 100)) return fault;
  if (settings.mixed_operands)
    if (auto fault = range_fault("wholes", settings.wholes, 1, 100)) return fault;
  if (settings.operation == FractionOperation::multiply_whole || settings.operation == FractionOperation::divide_whole)
    return range_fault("factors", settings.factors, 2, 1000);
  if (settings.operation == FractionOperation::of) return range_fault("amounts", settings.amounts, 1, 1000000);
  return std::nullopt;
}

std::vector<std::string> fraction_widenings(const FractionSettings& settings) {
  std::vector<std::string> widen{"the denominators (now " + range_text(settings.denominators) + ")"};
  if (settings.pairs != DenominatorPairs::any && !whole_second(settings.operation))
    widen.push_back(std::string("the denominators' pairs (now ") +
                    (settings.pairs == DenominatorPairs::same ? "the same" : "related") + ")");
  if (settings.mixed_operands) widen.push_back("the whole parts (now " + range_text(settings.wholes) + ")");
  if (settings.operation == FractionOperation::multiply_whole || settings.operation == FractionOperation::divide_whole)
    widen.push_back("the whole numbers (now " + range_text(settings.factors) + ")");
  if (settings.operation == FractionOperation::of) widen.push_back("the amounts (now " + range_text(settings.amounts) + ")");
  return widen;
}

}  // namespace sumforge::practice::kinds
