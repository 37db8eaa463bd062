// Exact fractions for the fraction, mixed-number and percentage problems: a numerator and a
// denominator held in 64 bits, always in simplest form with a positive denominator. Arithmetic
// that would overflow throws std::overflow_error rather than wrap.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge::practice {

class Rational {
 public:
  Rational() = default;
  Rational(std::int64_t whole) : numerator_(whole) {}  // NOLINT: a whole number is a fraction
  // numerator / denominator in simplest form; a zero denominator throws std::domain_error.
  Rational(std::int64_t numerator, std::int64_t denominator);

  std::int64_t numerator() const { return numerator_; }
  std::int64_t denominator() const { return denominator_; }
  bool whole() const { return denominator_ == 1; }

  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  // Division by zero throws std::domain_error.
  friend Rational operator/(const Rational& a, const Rational& b);
  friend bool operator==(const Rational&, const Rational&) = default;
  friend std::strong_ordering operator<=>(const Rational& a, const Rational& b);

 private:
  std::int64_t numerator_ = 0;
  std::int64_t denominator_ = 1;
};

// "3/4", "7/3", "-1/2", "5": the fraction as numerator/denominator, a whole number alone.
std::string fraction_text(const Rational& value);
// "2 1/3", "3/4", "-1 1/2", "5": a whole part beside a proper fraction.
std::string mixed_text(const Rational& value);
// "0.75", "12.5": the value in decimals when it has at most `places` of them, else none.
std::optional<std::string> decimal_text(const Rational& value, int places);

// A number as it is written: "3/4", "6/8", "2 1/3", "5", "0.75" (an optional leading minus), with
// whether it was in simplest form (a fraction reduced and proper beside a whole part, no fraction
// with a whole value) and whether it was decimal. None for anything else, and for numbers that do
// not fit in 64 bits.
struct WrittenNumber {
  Rational value;
  bool simplest = true;
  bool decimal = false;
};
std::optional<WrittenNumber> parse_written_number(std::string_view text);

}  // namespace sumforge::practice
