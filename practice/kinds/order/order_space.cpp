#include "practice/kinds/order/order_space.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace sumforge::practice::kinds {
namespace {

int precedence(Sign sign) { return sign == Sign::plus || sign == Sign::minus ? 1 : 2; }
int encoded(Sign sign) { return -1 - static_cast<int>(sign); }
Sign decoded(int item) { return static_cast<Sign>(-1 - item); }

Rational applied(Sign sign, const Rational& a, const Rational& b) {
  switch (sign) {
    case Sign::plus:
      return a + b;
    case Sign::minus:
      return a - b;
    case Sign::times:
    case Sign::of:
      return a * b;
    case Sign::divided_by:
      return a / b;
  }
  return a;
}

std::uint64_t power(std::uint64_t base, int exponent) {
  std::uint64_t out = 1;
  while (exponent-- > 0) out *= base;
  return out;
}

// The shapes of `operations` operations with these signs: none with brackets, or one pair
// around two numbers or more, not all of them.
std::vector<Expression> shapes(const std::vector<Sign>& signs, Brackets brackets) {
  const int numbers = static_cast<int>(signs.size()) + 1;
  std::vector<Expression> out;
  const auto shape = [&](int open, int close) {
    Expression tokens;
    for (int i = 0; i < numbers; ++i) {
      if (i > 0) tokens.push_back(sign_token(signs[static_cast<std::size_t>(i - 1)]));
      if (i == open) tokens.push_back(open_token());
      tokens.push_back(number_token({NumberForm::whole, Rational(i), 0}));  // the number's place
      if (i == close) tokens.push_back(close_token());
    }
    return tokens;
  };
  if (brackets != Brackets::with) out.push_back(shape(-1, -1));
  if (brackets == Brackets::without) return out;
  for (int open = 0; open < numbers; ++open)
    for (int close = open + 1; close < numbers; ++close) {
      if (open == 0 && close == numbers - 1) continue;
      Expression bracketed = shape(open, close);
      // Brackets that do not change the working are no problem of their own.
      if (working_order(bracketed) != working_order(shape(-1, -1))) out.push_back(std::move(bracketed));
    }
  return out;
}

}  // namespace

OrderSpace::Program working_order(const Expression& expression) {
  // Shunting-yard: numbers go out as they come; a sign waits for those of higher or equal
  // precedence before it to go out first, and a bracket's signs go out at its close.
  OrderSpace::Program program;
  std::vector<Token> waiting;
  int place = 0;
  for (const Token& token : expression) {
    switch (token.type) {
      case Token::Type::number:
        program.push_back(place++);
        break;
      case Token::Type::sign:
        while (!waiting.empty() && waiting.back().type == Token::Type::sign &&
               precedence(waiting.back().sign) >= precedence(token.sign)) {
          program.push_back(encoded(waiting.back().sign));
          waiting.pop_back();
        }
        waiting.push_back(token);
        break;
      case Token::Type::open:
        waiting.push_back(token);
        break;
      case Token::Type::close:
        while (!waiting.empty() && waiting.back().type == Token::Type::sign) {
          program.push_back(encoded(waiting.back().sign));
          waiting.pop_back();
        }
        if (!waiting.empty()) waiting.pop_back();  // its open bracket
        break;
    }
  }
  for (; !waiting.empty(); waiting.pop_back())
    if (waiting.back().type == Token::Type::sign) program.push_back(encoded(waiting.back().sign));
  return program;
}

// The problem's answer when every step keeps the rules, else none.
std::optional<Rational> OrderSpace::worked(const Block& block, const std::vector<std::int64_t>& numbers) const {
  // A stack of the values worked so far: four numbers at most, so it is held in place, as this
  // runs for every choice of numbers in counting.
  std::array<Rational, 4> values;
  std::size_t held = 0;
  for (const int item : block.program) {
    if (item >= 0) {
      values[held++] = Rational(numbers[static_cast<std::size_t>(item)]);
      continue;
    }
    const Rational right = values[--held];
    const Sign sign = decoded(item);
    if (sign == Sign::divided_by && right == Rational(0)) return std::nullopt;
    const Rational step = applied(sign, values[held - 1], right);
    if ((!settings_.negative_steps && step < Rational(0)) || (!settings_.fractional_steps && !step.whole()))
      return std::nullopt;
    values[held - 1] = step;
  }
  return values[0];
}

// The numbers of choice `choice` of all but the last, the first number the most significant.
std::vector<std::int64_t> OrderSpace::leading_numbers(std::uint64_t choice) const {
  const auto width = static_cast<std::uint64_t>(settings_.numbers.high - settings_.numbers.low + 1);
  std::vector<std::int64_t> numbers(static_cast<std::size_t>(settings_.operations) + 1);
  for (int place = settings_.operations - 1; place >= 0; --place, choice /= width)
    numbers[static_cast<std::size_t>(place)] = settings_.numbers.low + static_cast<std::int64_t>(choice % width);
  return numbers;
}

OrderSpace::OrderSpace(const OrderSettings& settings) : settings_(settings) {
  const std::size_t kinds_of_sign = settings.signs.size();
  const std::uint64_t sign_choices = power(kinds_of_sign, settings.operations);
  const std::uint64_t choices = power(static_cast<std::uint64_t>(settings.numbers.high - settings.numbers.low + 1),
                                      settings.operations);
  for (std::uint64_t sign_choice = 0; sign_choice < sign_choices; ++sign_choice) {
    std::vector<Sign> signs;
    for (std::uint64_t rest = sign_choice, i = 0; i < static_cast<std::uint64_t>(settings.operations); ++i, rest /= kinds_of_sign)
      signs.insert(signs.begin(), settings.signs[rest % kinds_of_sign]);
    for (Expression& shape : shapes(signs, settings.brackets)) {
      Block block{shape, signs, working_order(shape), {0}};
      for (std::uint64_t choice = 0; choice < choices; ++choice) {
        std::vector<std::int64_t> numbers = leading_numbers(choice);
        std::uint64_t allowed = 0;
        for (numbers.back() = settings.numbers.low; numbers.back() <= settings.numbers.high; ++numbers.back())
          if (worked(block, numbers)) ++allowed;
        block.prefix.push_back(block.prefix.back() + allowed);
      }
      if (block.prefix.back() == 0) continue;
      offsets_.push_back(size_);
      size_ += block.prefix.back();
      blocks_.push_back(std::move(block));
    }
  }
}

RationalProblem OrderSpace::at(std::uint64_t index) const {
  if (index >= size_) throw std::out_of_range("no such order-of-operations problem");
  const auto which = static_cast<std::size_t>(std::upper_bound(offsets_.begin(), offsets_.end(), index) - offsets_.begin() - 1);
  const Block& block = blocks_[which];
  const std::uint64_t local = index - offsets_[which];
  const auto choice = static_cast<std::uint64_t>(std::upper_bound(block.prefix.begin(), block.prefix.end(), local) -
                                                 block.prefix.begin() - 1);
  std::uint64_t skip = local - block.prefix[choice];
  std::vector<std::int64_t> numbers = leading_numbers(choice);
  for (numbers.back() = settings_.numbers.low;; ++numbers.back()) {
    const auto answer = worked(block, numbers);
    if (!answer || skip-- > 0) continue;
    Expression expression = block.shape;
    for (Token& token : expression)
      if (token.type == Token::Type::number)
        token.number.value = Rational(numbers[static_cast<std::size_t>(token.number.value.numerator())]);
    return {expression, {answer->whole() ? NumberForm::whole : NumberForm::fraction, *answer, 0}};
  }
}

std::optional<std::uint64_t> OrderSpace::index_of(const ReadProblem& problem) const {
  if (problem.numbers.size() != static_cast<std::size_t>(settings_.operations) + 1 || problem.brackets.size() > 1)
    return std::nullopt;
  const int open = problem.brackets.empty() ? -1 : problem.brackets[0].first;
  const int close = problem.brackets.empty() ? -1 : problem.brackets[0].second;
  std::vector<std::int64_t> numbers;
  Expression shape;
  for (std::size_t i = 0; i < problem.numbers.size(); ++i) {
    const ReadNumber& number = problem.numbers[i];
    if (!number.value.whole() || number.value < Rational(settings_.numbers.low) ||
        Rational(settings_.numbers.high) < number.value)
      return std::nullopt;
    numbers.push_back(number.value.numerator());
    if (i > 0) {
      const auto sign = std::find_if(settings_.signs.begin(), settings_.signs.end(),
                                     [&](Sign s) { return sign_text(s) == problem.signs[i - 1]; });
      if (sign == settings_.signs.end()) return std::nullopt;
      shape.push_back(sign_token(*sign));
    }
    if (static_cast<int>(i) == open) shape.push_back(open_token());
    shape.push_back(number_token({NumberForm::whole, Rational(static_cast<std::int64_t>(i)), 0}));
    if (static_cast<int>(i) == close) shape.push_back(close_token());
  }
  const auto width = static_cast<std::uint64_t>(settings_.numbers.high - settings_.numbers.low + 1);
  std::uint64_t choice = 0;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) choice = choice * width + static_cast<std::uint64_t>(numbers[i] - settings_.numbers.low);
  for (std::size_t which = 0; which < blocks_.size(); ++which) {
    const Block& block = blocks_[which];
    if (block.shape != shape) continue;
    if (!worked(block, numbers)) return std::nullopt;
    std::uint64_t before = 0;
    std::vector<std::int64_t> smaller = numbers;
    for (smaller.back() = settings_.numbers.low; smaller.back() < numbers.back(); ++smaller.back())
      if (worked(block, smaller)) ++before;
    return offsets_[which] + block.prefix[choice] + before;
  }
  return std::nullopt;
}

std::optional<SettingsFault> order_fault(const OrderSettings& settings) {
  if (settings.operations != 2 && settings.operations != 3)
    return SettingsFault{"operations", "2 or 3 (now " + std::to_string(settings.operations) + ")"};
  // Each choice of numbers is tried once in counting: the widest ranges keep that quick.
  const std::int64_t widest = settings.operations == 2 ? 50 : 12;
  if (auto fault = range_fault("numbers", settings.numbers, 0, 1000)) return fault;
  if (settings.numbers.high - settings.numbers.low + 1 > widest)
    return SettingsFault{"numbers", "at most " + std::to_string(widest) + " numbers wide with " +
                                        std::to_string(settings.operations) + " operations (now " +
                                        range_text(settings.numbers) + ")"};
  const std::set<Sign> signs(settings.signs.begin(), settings.signs.end());
  if (signs.empty() || signs.size() != settings.signs.size() || signs.count(Sign::of) > 0)
    return SettingsFault{"signs", "different signs of add, subtract, multiply and divide"};
  return std::nullopt;
}

std::vector<std::string> order_widenings(const OrderSettings& settings) {
  std::string signs;
  for (std::size_t i = 0; i < settings.signs.size(); ++i) signs += (i == 0 ? "" : " ") + sign_text(settings.signs[i]);
  std::vector<std::string> widen{"the numbers (now " + range_text(settings.numbers) + ")", "the signs (now " + signs + ")"};
  if (settings.brackets != Brackets::both)
    widen.push_back(std::string("the brackets (now ") + (settings.brackets == Brackets::with ? "with" : "without") + ")");
  if (!settings.negative_steps) widen.push_back("negative steps (now no)");
  if (!settings.fractional_steps) widen.push_back("fractional steps (now no)");
  return widen;
}

}  // namespace sumforge::practice::kinds
