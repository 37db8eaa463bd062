// Numbers typed as pupils type them, read as a teacher would read them on paper.
#include "practice/typed_number.h"

#include <gtest/gtest.h>

namespace sumforge::practice {
namespace {

TEST(TypedNumber, TakesTheNumberHoweverItIsWritten) {
  struct Case {
    const char* typed;
    Decimal expected;
    bool right;
  };
  const Case cases[] = {
      {"632", {632, 0}, true},
      {"  632 ", {632, 0}, true},
      {"+632", {632, 0}, true},
      {"+ 632", {632, 0}, true},
      {"7", {70, 1}, true},
      {"7.0", {7, 0}, true},
      {"7.00", {7, 0}, true},
      {"7.", {7, 0}, true},
      {"3,5", {35, 1}, true},
      {"3.5", {35, 1}, true},
      {",5", {5, 1}, true},
      {"3,50", {35, 1}, true},
      {"12,345", {12345, 0}, true},
      {"12.345", {12345, 0}, true},
      {"12 345", {12345, 0}, true},
      {"12\xC2\xA0" "345", {12345, 0}, true},
      {"12'345", {12345, 0}, true},
      {"1,234,567.5", {12345675, 1}, true},
      {"1.234.567,5", {12345675, 1}, true},
      {"0", {0, 0}, true},
      {"-0", {0, 0}, true},
      // Wrong, not an error.
      {"", {0, 0}, false},
      {"   ", {632, 0}, false},
      {"631", {632, 0}, false},
      {"6320", {632, 0}, false},
      {"63.2", {632, 0}, false},
      {"-632", {632, 0}, false},
      {"12,34", {1234, 0}, false},
      {"1,2345", {12345, 0}, false},
      {"1,234.567.8", {12345678, 1}, false},
      {"12 34", {1234, 0}, false},
      {"6 3 2", {632, 0}, false},
      {"632abc", {632, 0}, false},
      {"six", {6, 0}, false},
      {"1e3", {1000, 0}, false},
      {"0x10", {16, 0}, false},
      {"++632", {632, 0}, false},
      {"99999999999999999999", {632, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(typed_number_is(c.typed, c.expected), c.right) << "\"" << c.typed << "\"";
}

}  // namespace
}  // namespace sumforge::practice
