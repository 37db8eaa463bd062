/*
 * Checks a printed set by redoing the arithmetic on its printed texts. read_set_pages checks how
 * the stream ends and gives pages in the form read_problems takes, and check_answers walks the map
 * which that returns. Decimals are compared as whole units, so no floating-point rounding enters
 * the checks.
 */
#include "frame/testing/set_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace sumforge::testing {
namespace {

using frame::Operation;

// An unreadable text is a non-fatal failure and gives zero, so the caller has to look for failures
// before it calculates with the result.
PrintedNumber number_of(const std::string& text, int places) {
  std::optional<PrintedNumber> number = read_printed_number(text);
  EXPECT_TRUE(number) << "'" << text << "'";
  if (!number) return {};
  EXPECT_EQ(number->places, places) << "'" << text << "'";
  return *number;
}

}  // namespace

std::vector<std::vector<std::string>> read_set_pages(std::string_view printed) {
  PrintedPages split = split_pages(printed);
  EXPECT_EQ(split.unended, "") << "every line ends with CR LF";
  EXPECT_EQ(split.pages.back(), std::vector<std::string>{""}) << "the closing form feed ends the stream";
  // Removed even when the check above failed; split_pages gives at least one page, so there is one
  // to remove.
  split.pages.pop_back();
  return std::move(split.pages);
}

void check_answers(const std::map<int, PrintedProblem>& problems, const frame::WorksheetParameters& parameters) {
  const int places = parameters.decimal_places;
  const bool whole = places == 0;
  const Operation operation = parameters.operation;
  const bool product_or_quotient = operation == Operation::multiply || operation == Operation::divide;
  const bool decimal_product_or_quotient = !whole && product_or_quotient;
  // With 3 digits and 2 places the limit is 100000 units, so 999.99, read as 99999, is the largest
  // operand that passes.
  const std::int64_t first_limit = frame::power_of_ten(parameters.first_digits + places);
  const std::int64_t second_limit = frame::power_of_ten(parameters.second_digits + places);
  for (const auto& [number, problem] : problems) {
    SCOPED_TRACE(::testing::Message() << "problem " << number << ": " << problem.first << " " << problem.sign << " "
                                      << problem.second << " = " << problem.answer << " R " << problem.remainder);
    ASSERT_EQ(std::string(1, problem.sign), frame::operation_sign(operation));
    const std::int64_t first = number_of(problem.first, places).units;
    const std::int64_t second = number_of(problem.second, places).units;
    // Multiplying units adds up the places: 1.5 x 2.5 is 15 * 25 = 375 units, printed as 3.75.
    const std::int64_t answer = number_of(problem.answer, decimal_product_or_quotient ? 2 * places : places).units;
    // Stops before zeros from unreadable texts reach the divisions below. A failure from earlier
    // in the same test stops it here too.
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_LT(first, first_limit);
    ASSERT_LT(second, second_limit);
    ASSERT_EQ(problem.remainder.empty(), !(whole && operation == Operation::divide));
    if (whole) {
      // Also keeps the divisor from being zero in the whole-number division below.
      ASSERT_GE(second, 2);
      ASSERT_LT(second, first);
    } else if (product_or_quotient) {
      ASSERT_GE(second, 1);
    } else {
      ASSERT_LE(second, first);
    }
    switch (operation) {
      case Operation::add:
        ASSERT_EQ(answer, first + second);
        break;
      case Operation::subtract:
        ASSERT_EQ(answer, first - second);
        break;
      case Operation::multiply:
        ASSERT_EQ(answer, first * second);
        break;
      case Operation::divide:
        if (whole) {
          ASSERT_EQ(answer, first / second);
          ASSERT_EQ(number_of(problem.remainder, 0).units, first % second);
        } else {
          // The quotient rounded to twice the places: answer - 1/2 <= first / second < answer + 1/2.
          const std::int64_t dividend = 2 * first * frame::power_of_ten(2 * places);
          // Doubling both sides avoids the halves. For 1.0 / 3.0 = 0.33 the dividend is 2 * 10 *
          // 100 = 2000, between 65 * 30 = 1950 and 67 * 30 = 2010.
          ASSERT_LE((2 * answer - 1) * second, dividend);
          ASSERT_LT(dividend, (2 * answer + 1) * second);
        }
        break;
    }
  }
}

}  // namespace sumforge::testing
