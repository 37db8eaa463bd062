#include "practice/working.h"

#include <gtest/gtest.h>

namespace sumforge::practice {
namespace {

using frame::Operation;

Problem decimals(Operation operation, Decimal first, Decimal second, Decimal answer) {
  return Problem{.operation = operation, .first = first, .second = second, .answer = answer, .remainder = std::nullopt};
}

Problem whole(Operation operation, std::int64_t first, std::int64_t second, std::int64_t answer,
              std::optional<std::int64_t> remainder = std::nullopt) {
  Problem problem = decimals(operation, {first, 0}, {second, 0}, {answer, 0});
  if (remainder) problem.remainder = Decimal{*remainder, 0};
  return problem;
}

// What "when regrouping" puts a scaffold on: any carry or borrow in the whole written method.
TEST(Working, RegroupsWhereTheWrittenMethodCarriesOrBorrows) {
  struct Case {
    Problem problem;
    bool regroups;
  };
  const Case cases[] = {
      {whole(Operation::add, 25, 34, 59), false},
      {whole(Operation::add, 25, 37, 62), true},
      {decimals(Operation::add, {125, 2}, {5, 1}, {175, 2}), false},
      {decimals(Operation::add, {125, 2}, {8, 1}, {205, 2}), true},
      {whole(Operation::subtract, 57, 32, 25), false},
      {whole(Operation::subtract, 52, 37, 15), true},
      {whole(Operation::subtract, 1000, 1, 999), true},
      {whole(Operation::multiply, 12, 3, 36), false},
      {whole(Operation::multiply, 21, 11, 231), false},
      // No digit product carries, but adding 22 and 880 does.
      {whole(Operation::multiply, 22, 41, 902), true},
      {whole(Operation::multiply, 15, 2, 30), true},
      {whole(Operation::divide, 84, 4, 21), false},
      {whole(Operation::divide, 72, 3, 24), true},
      {whole(Operation::divide, 15, 3, 5), true},
      {whole(Operation::divide, 85, 4, 21, 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regroups(c.problem), c.regroups)
        << decimal_text(c.problem.first) << " " << frame::operation_name(c.problem.operation) << " "
        << decimal_text(c.problem.second);
  }
}

// The working of the examples a teacher knows, as the key draws it.
TEST(Working, OfTheFourWrittenMethods) {
  EXPECT_EQ(working(whole(Operation::add, 478, 256, 734)).carries, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(working(whole(Operation::subtract, 1003, 5, 998)).borrowed, (std::vector<int>{13, 9, 9, 0}));
  EXPECT_EQ(working(whole(Operation::multiply, 413, 27, 11151)).partial_products,
            (std::vector<std::int64_t>{2891, 8260}));
  EXPECT_EQ(working(whole(Operation::divide, 262, 6, 43, 4)).steps,
            (std::vector<DivisionStep>{{.column = 1, .product = 24, .left = 2}, {.column = 0, .product = 18, .left = 4}}));
  EXPECT_EQ(working(whole(Operation::divide, 3, 5, 0, 3)).steps,
            (std::vector<DivisionStep>{{.column = 0, .product = 0, .left = 3}}));
}

}  // namespace
}  // namespace sumforge::practice
