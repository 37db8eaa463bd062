// Worked keys read back: every step of the written methods re-computed from what the layout draws
// (the digits in their rows and columns, the crossed-out digits), never from the working itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "printout/practice_layout.h"
#include "printout/practice_pages.h"

namespace sumforge {
namespace {

using frame::Operation;
using practice::Decimal;
using practice::Problem;

// The digits of a figure by row and column: rows counted from the first number's (negative above
// it), columns from the right, 0 for the first number's last place.
struct DrawnDigits {
  std::map<int, std::map<int, std::string>> print;   // the problem as printed
  std::map<int, std::map<int, std::string>> answer;  // the key's answer and working
  std::map<int, std::map<int, std::string>> corner;  // small in the corners of the cells of a row
  std::map<int, bool> crossed;                       // columns of the first number crossed out
  std::string divisor;                               // left of a division's bracket
  std::string remainder;                             // after a quotient's "R"
};

bool is_digit_text(std::string_view text) { return text.size() == 1 && text[0] >= '0' && text[0] <= '9'; }

DrawnDigits read_figure(const Figure& figure, const CellSizes& sizes) {
  DrawnDigits drawn;
  const double bracket = figure.brackets.empty() ? -1e9 : figure.brackets.front().x;
  // The first number's last place: the rightmost printed digit on its row, right of any bracket.
  double right = -1e9;
  for (const CellText& cells : figure.cells) {
    if (cells.ink != Ink::print || std::abs(cells.baseline - figure.first_baseline) > 1e-6) continue;
    for (std::size_t index = 0; index < cells.text.size(); ++index) {
      if (is_digit_text(cells.text.substr(index, 1))) right = std::max(right, cells.left[index] + cells.width[index]);
    }
  }
  const auto column_of = [&](double centre) { return static_cast<int>(std::lround((right - centre) / sizes.digit - 0.5)); };
  const auto row_of = [&](double baseline) {
    return static_cast<int>(std::floor((baseline - figure.first_baseline) / sizes.row + 0.5));
  };
  double remainder_from = 1e9;
  for (const CellText& cells : figure.cells) {
    if (cells.text == "R") remainder_from = cells.left.front();
  }
  const double top = figure.first_baseline - (sizes.row + sizes.digit_height) / 2;  // of the first number's row
  for (const CellText& cells : figure.cells) {
    // One byte a character: the digits, and the signs, which are not read.
    if (cells.left.size() != cells.text.size()) continue;
    const bool in_corner = cells.size < sizes.size * 0.5;
    const int row = in_corner ? static_cast<int>(std::floor((cells.baseline - top) / sizes.row)) : row_of(cells.baseline);
    for (std::size_t index = 0; index < cells.text.size(); ++index) {
      const std::string character = cells.text.substr(index, 1);
      if (!is_digit_text(character)) continue;
      const double centre = cells.left[index] + cells.width[index] / 2;
      if (centre < bracket) {
        drawn.divisor += character;
      } else if (cells.ink == Ink::answer && centre > remainder_from) {
        drawn.remainder += character;
      } else if (in_corner) {
        drawn.corner[row][column_of(centre)] += character;
      } else {
        auto& rows = cells.ink == Ink::print ? drawn.print : drawn.answer;
        rows[row][column_of(centre)] += character;
      }
    }
  }
  for (const Rule& rule : figure.rules) {
    if (rule.ink == Ink::answer && rule.y0 != rule.y1) drawn.crossed[column_of((rule.x0 + rule.x1) / 2)] = true;
  }
  return drawn;
}

std::int64_t power_of_ten(int exponent) {
  std::int64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// A row's digits as a number, each in its column's place.
std::int64_t row_value(const std::map<int, std::string>& row) {
  std::int64_t value = 0;
  for (const auto& [column, digit] : row) value += std::stoi(digit) * power_of_ten(column);
  return value;
}

int digit_at(const std::map<int, std::string>& row, int column) {
  const auto found = row.find(column);
  return found == row.end() ? 0 : std::stoi(found->second);
}

std::map<int, std::string> row_or_empty(const std::map<int, std::map<int, std::string>>& rows, int row) {
  const auto found = rows.find(row);
  return found == rows.end() ? std::map<int, std::string>{} : found->second;
}

// The carries drawn over the columns add the rows, column by column, to the last row given.
void expect_column_sums(const std::vector<std::map<int, std::string>>& rows, const std::map<int, std::string>& carries,
                        const std::map<int, std::string>& total) {
  const int columns = std::max(total.empty() ? 0 : total.rbegin()->first + 1, 12);
  for (int column = 0; column < columns; ++column) {
    int sum = digit_at(carries, column);
    for (const auto& row : rows) sum += digit_at(row, column);
    ASSERT_EQ(sum, digit_at(total, column) + 10 * digit_at(carries, column + 1)) << "column " << column;
  }
}

// The answer, quotient or product, as drawn, in the problem's last place.
std::int64_t scaled(const Decimal& number) { return number.scaled < 0 ? -number.scaled : number.scaled; }

void check_addition(const DrawnDigits& drawn, int answer_row, const Problem& problem) {
  const auto first = row_or_empty(drawn.print, 0);
  const auto second = row_or_empty(drawn.print, 1);
  const auto total = row_or_empty(drawn.answer, answer_row);
  expect_column_sums({first, second}, row_or_empty(drawn.answer, -1), total);
  EXPECT_EQ(row_value(total), scaled(problem.answer));
}

void check_subtraction(const DrawnDigits& drawn, int answer_row, const Problem& problem) {
  const auto first = row_or_empty(drawn.print, 0);
  const auto second = row_or_empty(drawn.print, 1);
  const auto borrowed = row_or_empty(drawn.answer, -1);
  const auto difference = row_or_empty(drawn.answer, answer_row);
  // Each column after borrowing: a new value only over a crossed-out digit; borrowing keeps the
  // number's value, and leaves no column smaller than what is taken from it.
  std::int64_t kept = 0;
  for (int column = 0; column < 12; ++column) {
    const bool crossed = drawn.crossed.count(column) > 0;
    ASSERT_EQ(crossed, borrowed.count(column) > 0) << "column " << column;
    const int after = crossed ? std::stoi(borrowed.at(column)) : digit_at(first, column);
    ASSERT_GE(after - digit_at(second, column), 0) << "column " << column;
    ASSERT_EQ(after - digit_at(second, column), digit_at(difference, column)) << "column " << column;
    kept += after * power_of_ten(column);
  }
  EXPECT_EQ(kept, row_value(first));
  EXPECT_EQ(row_value(difference), scaled(problem.answer));
}

void check_multiplication(const DrawnDigits& drawn, int answer_row, const Problem& problem) {
  const auto first = row_or_empty(drawn.print, 0);
  const std::string multiplier = [&] {
    std::string digits;
    for (auto at = drawn.print.at(1).rbegin(); at != drawn.print.at(1).rend(); ++at) digits += at->second;
    return digits;
  }();
  const auto carries = row_or_empty(drawn.answer, -1);
  const auto product = row_or_empty(drawn.answer, answer_row);
  if (multiplier.size() == 1) {
    const int digit = multiplier[0] - '0';
    for (int column = 0; column < 12; ++column) {
      ASSERT_EQ(digit_at(first, column) * digit + digit_at(carries, column),
                digit_at(product, column) + 10 * digit_at(carries, column + 1))
          << "column " << column;
    }
  } else {
    std::vector<std::map<int, std::string>> partials;
    for (int row = 2; row < answer_row; ++row) partials.push_back(row_or_empty(drawn.answer, row));
    ASSERT_EQ(partials.size(), multiplier.size());
    for (std::size_t k = 0; k < partials.size(); ++k) {
      const int digit = multiplier[multiplier.size() - 1 - k] - '0';
      const int shift = static_cast<int>(k);
      // The partial product worked digit by digit with the carries in its cells' corners.
      const auto corner = row_or_empty(drawn.corner, 2 + shift);
      for (int column = 0; column < 12; ++column) {
        ASSERT_EQ(digit_at(first, column) * digit + digit_at(corner, column + shift),
                  digit_at(partials[k], column + shift) + 10 * digit_at(corner, column + shift + 1))
            << "partial " << k << ", column " << column;
      }
      for (int column = 0; column < shift; ++column) ASSERT_EQ(digit_at(partials[k], column), 0) << "placeholder";
      ASSERT_EQ(row_value(partials[k]), row_value(first) * digit * power_of_ten(shift)) << "partial " << k;
    }
    expect_column_sums(partials, carries, product);
  }
  EXPECT_EQ(row_value(product), scaled(problem.answer));
}

void check_division(const DrawnDigits& drawn, const Problem& problem) {
  const auto dividend = row_or_empty(drawn.print, 0);
  const auto quotient = row_or_empty(drawn.answer, -1);
  const std::int64_t divisor = std::stoll(drawn.divisor);
  std::vector<std::map<int, std::string>> steps;  // a product's row, then what is left's
  for (int row = 1; drawn.answer.count(row) > 0; ++row) steps.push_back(drawn.answer.at(row));
  ASSERT_FALSE(steps.empty());
  ASSERT_EQ(steps.size() % 2, 0u);
  const int leading = dividend.rbegin()->first;
  // What stands over the first product: the dividend's digits down to the product's last column.
  int column = steps[0].begin()->first;
  std::int64_t standing = 0;
  for (int at = leading; at >= column; --at) standing = standing * 10 + digit_at(dividend, at);
  for (int at = leading; at > column; --at) ASSERT_EQ(digit_at(quotient, at), 0) << "column " << at;
  for (std::size_t step = 0; step < steps.size(); step += 2) {
    const auto& product = steps[step];
    const auto& left = steps[step + 1];
    ASSERT_EQ(product.begin()->first, column) << "step " << step / 2;
    const std::int64_t taken = row_value(product) / power_of_ten(column);
    ASSERT_EQ(taken, digit_at(quotient, column) * divisor) << "step " << step / 2;
    ASSERT_GE(standing - taken, 0);
    ASSERT_LT(standing - taken, divisor);
    const bool last = step + 2 == steps.size();
    const int left_column = left.begin()->first;
    const std::int64_t left_value = row_value(left) / power_of_ten(left_column);
    if (last) {
      ASSERT_EQ(column, 0);
      ASSERT_EQ(left_column, 0);
      ASSERT_EQ(left_value, standing - taken);
      EXPECT_EQ(left_value, drawn.remainder.empty() ? 0 : std::stoll(drawn.remainder));
    } else {
      // The next digit brought down beside what is left.
      ASSERT_EQ(left_column, column - 1);
      ASSERT_EQ(left_value, (standing - taken) * 10 + digit_at(dividend, column - 1));
      standing = left_value;
      --column;
    }
  }
  EXPECT_EQ(row_value(quotient), scaled(problem.answer));
  EXPECT_EQ(drawn.remainder.empty() ? 0 : std::stoll(drawn.remainder), problem.remainder ? problem.remainder->scaled : 0);
}

// A random problem of the kinds a sheet has: up to 9 digits added or subtracted, up to 2 places;
// up to 6 digits times up to 4; up to 4-digit divisors, with and without remainders.
Problem random_problem(std::mt19937_64& random) {
  const auto number = [&random](int digits) {
    std::int64_t value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + static_cast<std::int64_t>(random() % 10);
    return value;
  };
  const auto digits = [&random](int most) { return 1 + static_cast<int>(random() % static_cast<unsigned>(most)); };
  const int places = static_cast<int>(random() % 3);
  Problem problem;
  problem.operation = static_cast<Operation>(random() % 4);
  switch (problem.operation) {
    case Operation::add: {
      const std::int64_t a = number(digits(9)), b = number(digits(9));
      problem.first = {a, places};
      problem.second = {b, places};
      problem.answer = {a + b, places};
      break;
    }
    case Operation::subtract: {
      std::int64_t a = number(digits(9)), b = number(digits(9));
      if (a < b) std::swap(a, b);
      problem.first = {a, places};
      problem.second = {b, places};
      problem.answer = {a - b, places};
      break;
    }
    case Operation::multiply: {
      const std::int64_t a = number(digits(6)), b = number(digits(4));
      problem.first = {a, places};
      problem.second = {b, 0};
      problem.answer = {a * b, places};
      break;
    }
    case Operation::divide: {
      const std::int64_t divisor = std::max<std::int64_t>(1, number(digits(4)));
      const std::int64_t quotient = number(digits(5));  // 0 at times, as on a sheet that allows trivial problems
      const bool remainder = places == 0 && random() % 2 == 0;
      const std::int64_t left = remainder ? static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(divisor)) : 0;
      problem.first = {quotient * divisor + left, places};
      problem.second = {divisor, 0};
      problem.answer = {quotient, places};
      if (remainder) problem.remainder = Decimal{left, 0};
      break;
    }
  }
  return problem;
}

TEST(WorkedKeys, EveryStepReadBackFromTheDrawnWorkingEndsAtTheAnswer) {
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  CellSizes sizes = cell_sizes(*measure, page_profile(practice::PrintSize::normal), true);
  sizes.grid = false;
  std::mt19937_64 random(32);
  for (int round = 0; round < 100'000; ++round) {
    const Problem problem = random_problem(random);
    const bool divides = problem.operation == Operation::divide;
    const FigureScaffolds worked{.boxes = round % 2 == 0, .carry_row = !divides, .working = true};
    const Figure figure =
        divides ? division_figure(problem, sizes, true, worked) : vertical_figure(problem, sizes, true, worked);
    const DrawnDigits drawn = read_figure(figure, sizes);
    SCOPED_TRACE(testing::Message() << practice::decimal_text(problem.first) << " "
                                    << frame::operation_name(problem.operation) << " "
                                    << practice::decimal_text(problem.second));
    const int answer_row = drawn.answer.empty() ? 0 : drawn.answer.rbegin()->first;
    switch (problem.operation) {
      case Operation::add: check_addition(drawn, answer_row, problem); break;
      case Operation::subtract: check_subtraction(drawn, answer_row, problem); break;
      case Operation::multiply: check_multiplication(drawn, answer_row, problem); break;
      case Operation::divide: check_division(drawn, problem); break;
    }
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace sumforge
