/*
 * Pins the exact results of the three number functions, mostly by running tables of inputs through
 * them. The tables are walked with EXPECT_EQ, which records a failure and goes on, so one run
 * reports each wrong row with its input in the message. The tests share no changing state and can
 * run in any order.
 */
#include "runtime/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace sumforge {
namespace {

// Table rows fill the fields by position, so their order matters. The views point at string
// literals, which outlive the tests.
struct PatternCase {
  std::string_view pattern;
  double value;
  std::string_view expected;
};

// Every pattern the programs print with, fitting values first, then rounding, signs and overflow.
constexpr PatternCase kPatternCases[] = {
    {"###", 45, " 45"},
    {"###", 999, "999"},
    {"###", 0, "  0"},
    {"###", 7.5, "  8"},
    {"###", -2.5, " -3"},
    {"###", -12, "-12"},
    {"###", 1234, "%1234"},
    {"###", -123, "%-123"},
    {"####,", 999, "  999"},
    {"####,", 1000, "1,000"},
    {"####,", 5, "    5"},
    {"####,", 10000, "%10,000"},
    {"#,###", 9999, "9,999"},
    {"#,###", 45, "   45"},
    {"#,###", 0, "    0"},
    {"#,###", -999, " -999"},
    {"#,###", -1000, "%-1,000"},
    {"##,###", 12345, "12,345"},
    {"##,###", 99, "    99"},
    {"##,###", 100000, "%100,000"},
    {"#,###,###", 1234567, "1,234,567"},
    {"#,###,###", 9801, "    9,801"},
    {"#,###,###", 999000, "  999,000"},
    {"###,###,###", 99970002, " 99,970,002"},
    {"###,###,###", 123456789, "123,456,789"},
    {"###,###,###", 1, "          1"},
    {"####,.#", 1234.5, "1,234.5"},
    {"####,.#", 3.25, "    3.3"},
    {"####,.#", 0.04, "    0.0"},
    {"####,.#", 0.05, "    0.1"},
    {"####,.#", 1.45, "    1.5"},
    {"####,.##", 0.5, "    0.50"},
    {"####,.##", 0.125, "    0.13"},
    {"####,.##", 2.675, "    2.68"},
    {"####,.##", 1.005, "    1.01"},
    {"####,.##", 1234.567, "1,234.57"},
    {"####,.##", 999.995, "1,000.00"},
    {"####,.##", 9999.995, "%10,000.00"},
    {"####,.##", -0.5, "   -0.50"},
    {"####,.##", -0.125, "   -0.13"},
    {"####,.##", -0.001, "    0.00"},
    {"####,.##", 0, "    0.00"},
    {"####,.###", 12.3, "   12.300"},
    {"####,.###", 1.0005, "    1.001"},
    {"######,.#", 123456.7, "123,456.7"},
    {"######,.#", 0.95, "      1.0"},
    {"######,.##", 99.99, "     99.99"},
    {"######,.##", 999999.999, "%1,000,000.00"},
    {"######,.###", 3.14159, "      3.142"},
    {"######,.###", 0.0005, "      0.001"},
    {"########,.##", 42.5, "       42.50"},
    {"########,.##", 1234567.891, "1,234,567.89"},
    {"########,.##", 12345678.9, "%12,345,678.90"},
    {"########,.####", 50, "       50.0000"},
    {"########,.####", 0.00005, "        0.0001"},
    {"#########,.######", 6146.170842, "     6,146.170842"},
    {"#########,.######", 0.0000005, "         0.000001"},
    {"#########,.######", 0.1 + 0.2, "         0.300000"},
};

TEST(FormatNumber, LaysOutEachPattern) {
  // Rounding has to follow the decimal digits, not the binary value: 2.675 is stored slightly
  // below itself, yet two decimals must give 2.68. The width is judged after rounding, so 9999.995
  // becomes 10,000.00, nine characters for an eight-character pattern, and gets the "%". The sign
  // is also settled after rounding: -0.001 comes out as 0.00 with no minus.
  for (const PatternCase& c : kPatternCases) {
    EXPECT_EQ(format_number(c.pattern, c.value), c.expected) << c.pattern << " with " << c.value;
  }
}

TEST(FormatNumber, MarksValuesThatAreNotFinite) {
  EXPECT_EQ(format_number("####,.##", std::numeric_limits<double>::quiet_NaN()), "%nan");
  EXPECT_EQ(format_number("###", std::numeric_limits<double>::infinity()), "%inf");
  EXPECT_EQ(format_number("###", -std::numeric_limits<double>::infinity()), "%-inf");
}

TEST(FormatNumber, PrintsHugeAndTinyValuesWithoutFailing) {
  // The double nearest 1e300 is not exactly that power of ten, so the 300 zeros hold only if the
  // digits come from the shortest decimal form. The text also needs room for 301 digits.
  EXPECT_EQ(format_number("###", 1e300), "%1" + std::string(300, '0'));
  EXPECT_EQ(format_number("####,.##", std::numeric_limits<double>::denorm_min()), "    0.00");
}

TEST(NumberText, IsBlankOrMinusThenShortestDigits) {
  // Negative zero must lose its sign, and 1e6 must not turn into exponent form, though that would
  // be shorter.
  constexpr struct {
    double value;
    std::string_view expected;
  } kCases[] = {
      {12, " 12"},        {-3, "-3"},      {0, " 0"},          {-0.0, " 0"},
      {1.5, " 1.5"},      {-2.25, "-2.25"}, {0.05, " 0.05"},    {1e6, " 1000000"},
      {123456789, " 123456789"},           {0.1 + 0.2, " 0.30000000000000004"},
  };
  for (const auto& c : kCases) EXPECT_EQ(number_text(c.value), c.expected) << c.value;
}

TEST(TextValue, ReadsTheLeadingDecimalNumberOfAKeyText) {
  // The NUL text carries an explicit length of 2, because a view made from the bare literal would
  // stop at the NUL and only repeat the empty case.
  constexpr struct {
    std::string_view text;
    double expected;
  } kCases[] = {
      {"1", 1},       {"4", 4},         {"a", 0},     {"", 0},       {" 5", 5},
      {"\r", 0},      {"\x1b", 0},      {{"\0?", 2}, 0},             {"-3", -3},
      {"+7", 7},      {"4.5", 4.5},     {".5", 0.5},  {"12abc", 12}, {"-", 0},
      {".", 0},       {"   ", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(text_value(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace sumforge
