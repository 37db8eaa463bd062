#include "practice/rational.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace sumforge::practice {
namespace {

TEST(Rational, IsAlwaysInSimplestFormWithAPositiveDenominator) {
  EXPECT_EQ(Rational(6, 8), Rational(3, 4));
  EXPECT_EQ(Rational(3, -4).numerator(), -3);
  EXPECT_EQ(Rational(3, -4).denominator(), 4);
  EXPECT_EQ(Rational(0, -5), Rational(0));
  EXPECT_THROW(Rational(1, 0), std::domain_error);
}

TEST(Rational, ArithmeticIsExact) {
  EXPECT_EQ(Rational(1, 4) + Rational(3, 8), Rational(5, 8));
  EXPECT_EQ(Rational(1, 3) - Rational(1, 2), Rational(-1, 6));
  EXPECT_EQ(Rational(2, 3) * Rational(9, 4), Rational(3, 2));
  EXPECT_EQ(Rational(2, 3) / Rational(4), Rational(1, 6));
  EXPECT_THROW(Rational(2, 3) / Rational(0), std::domain_error);
  EXPECT_LT(Rational(2, 3), Rational(3, 4));
  EXPECT_GT(Rational(-1, 3), Rational(-1, 2));
}

TEST(Rational, OverflowThrowsInsteadOfWrapping) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(Rational(big) + Rational(1), std::overflow_error);
  EXPECT_THROW(Rational(1, big) + Rational(1, big - 1), std::overflow_error);
  EXPECT_THROW(Rational(big / 2) * Rational(3), std::overflow_error);
  // Reduced before multiplying: the result fits although the plain products would not.
  EXPECT_EQ(Rational(big, 3) * Rational(3, big), Rational(1));
  // Comparison of values whose cross products do not fit in 64 bits.
  EXPECT_LT(Rational(big - 1, big), Rational(big, big - 1));
}

TEST(Rational, TextForms) {
  struct Case {
    Rational value;
    const char* fraction;
    const char* mixed;
  };
  for (const Case& c : {Case{Rational(3, 4), "3/4", "3/4"}, Case{Rational(7, 3), "7/3", "2 1/3"},
                        Case{Rational(-3, 2), "-3/2", "-1 1/2"}, Case{Rational(5), "5", "5"},
                        Case{Rational(-1, 2), "-1/2", "-1/2"}}) {
    EXPECT_EQ(fraction_text(c.value), c.fraction);
    EXPECT_EQ(mixed_text(c.value), c.mixed);
  }
  EXPECT_EQ(decimal_text(Rational(3, 4), 2), "0.75");
  EXPECT_EQ(decimal_text(Rational(3, 4), 1), std::nullopt);
  EXPECT_EQ(decimal_text(Rational(1, 3), 6), std::nullopt);
  EXPECT_EQ(decimal_text(Rational(7, 100), 3), "0.07");
  EXPECT_EQ(decimal_text(Rational(-25, 2), 1), "-12.5");
  EXPECT_EQ(decimal_text(Rational(340), 0), "340");
}

TEST(Rational, ParsesWrittenNumbers) {
  struct Case {
    const char* text;
    Rational value;
    bool simplest;
    bool decimal;
  };
  for (const Case& c : {Case{"3/4", Rational(3, 4), true, false}, Case{"6/8", Rational(3, 4), false, false},
                        Case{"7/3", Rational(7, 3), true, false}, Case{"2 1/3", Rational(7, 3), true, false},
                        Case{"2 2/6", Rational(7, 3), false, false}, Case{"1 4/3", Rational(7, 3), false, false},
                        Case{"4/2", Rational(2), false, false}, Case{"0 1/2", Rational(1, 2), false, false},
                        Case{"-1 1/2", Rational(-3, 2), true, false}, Case{"12", Rational(12), true, false},
                        Case{"0.75", Rational(3, 4), true, true}, Case{"3.50", Rational(7, 2), true, true}}) {
    const auto written = parse_written_number(c.text);
    ASSERT_TRUE(written) << c.text;
    EXPECT_EQ(written->value, c.value) << c.text;
    EXPECT_EQ(written->simplest, c.simplest) << c.text;
    EXPECT_EQ(written->decimal, c.decimal) << c.text;
  }
  for (const char* wrong : {"", "/", "3/", "/4", "3/0", "3//4", "2  1/3", "2 1", "1.", ".5", "1.2.3", "3/4x", "+3/4",
                            "3/-4", "- 3/4", "1 -1/2", "99999999999999999999/2", "1/99999999999999999999", "2 1.5"})
    EXPECT_EQ(parse_written_number(wrong), std::nullopt) << wrong;
}

}  // namespace
}  // namespace sumforge::practice
