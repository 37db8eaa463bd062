#include "practice/rational.h"

#include <charconv>
#include <cstdlib>
#include <numeric>
#include <stdexcept>

namespace sumforge::practice {
namespace {

std::int64_t times(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) throw std::overflow_error("a fraction too large for 64 bits");
  return out;
}
std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) throw std::overflow_error("a fraction too large for 64 bits");
  return out;
}
std::int64_t negated(std::int64_t a) { return times(a, -1); }

}  // namespace

Rational::Rational(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) throw std::domain_error("a fraction with denominator 0");
  if (denominator < 0) {
    numerator = negated(numerator);
    denominator = negated(denominator);
  }
  const std::int64_t divisor = std::gcd(numerator, denominator);
  numerator_ = numerator / divisor;
  denominator_ = denominator / divisor;
}

// Each sum and product is reduced by the denominators' common factor first, so that results
// that fit are found without an intermediate overflow where one can be avoided.
Rational operator+(const Rational& a, const Rational& b) {
  const std::int64_t common = std::gcd(a.denominator_, b.denominator_);
  const std::int64_t a_factor = b.denominator_ / common;
  const std::int64_t b_factor = a.denominator_ / common;
  return {plus(times(a.numerator_, a_factor), times(b.numerator_, b_factor)), times(a.denominator_, a_factor)};
}

Rational operator-(const Rational& a, const Rational& b) { return a + Rational(negated(b.numerator_), b.denominator_); }

Rational operator*(const Rational& a, const Rational& b) {
  const std::int64_t ad = std::gcd(a.numerator_, b.denominator_);
  const std::int64_t bd = std::gcd(b.numerator_, a.denominator_);
  if (ad == 0 || bd == 0) return {};  // a zero numerator
  return {times(a.numerator_ / ad, b.numerator_ / bd), times(a.denominator_ / bd, b.denominator_ / ad)};
}

Rational operator/(const Rational& a, const Rational& b) {
  if (b.numerator_ == 0) throw std::domain_error("division by zero");
  return a * Rational(b.denominator_, b.numerator_);
}

std::strong_ordering operator<=>(const Rational& a, const Rational& b) {
  const __int128 left = static_cast<__int128>(a.numerator_) * b.denominator_;
  const __int128 right = static_cast<__int128>(b.numerator_) * a.denominator_;
  return left <=> right;
}

std::string fraction_text(const Rational& value) {
  if (value.whole()) return std::to_string(value.numerator());
  return std::to_string(value.numerator()) + "/" + std::to_string(value.denominator());
}

std::string mixed_text(const Rational& value) {
  const std::int64_t whole = value.numerator() / value.denominator();  // toward zero
  if (value.whole() || whole == 0) return fraction_text(value);
  const std::int64_t rest = std::llabs(value.numerator() % value.denominator());
  return std::to_string(whole) + " " + std::to_string(rest) + "/" + std::to_string(value.denominator());
}

std::optional<std::string> decimal_text(const Rational& value, int places) {
  std::int64_t scale = 1;
  for (int used = 0; used <= places; ++used, scale = times(scale, 10)) {
    const Rational scaled = value * Rational(scale);
    if (!scaled.whole()) continue;
    const std::string digits = std::to_string(std::llabs(scaled.numerator()));
    const std::string padded = std::string(digits.size() <= static_cast<std::size_t>(used) ? used + 1 - digits.size() : 0, '0') + digits;
    const std::string sign = scaled.numerator() < 0 ? "-" : "";
    if (used == 0) return sign + padded;
    return sign + padded.substr(0, padded.size() - used) + "." + padded.substr(padded.size() - used);
  }
  return std::nullopt;
}

namespace {

// The digits at the front of `text`, taken off it; none if it does not start with a digit or
// they do not fit.
std::optional<std::int64_t> take_digits(std::string_view& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || text.front() == '-' || text.front() == '+') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

std::optional<WrittenNumber> parse_unsigned(std::string_view text) {
  const auto first = take_digits(text);
  if (!first) return std::nullopt;
  if (text.empty()) return WrittenNumber{Rational(*first)};
  if (text.front() == '.') {
    std::string_view places = text.substr(1);
    if (places.empty() || places.size() > 18) return std::nullopt;
    const std::size_t count = places.size();
    const auto fraction = take_digits(places);
    if (!fraction || !places.empty()) return std::nullopt;
    std::int64_t scale = 1;
    for (std::size_t i = 0; i < count; ++i) scale *= 10;
    return WrittenNumber{Rational(*first) + Rational(*fraction, scale), true, true};
  }
  std::optional<std::int64_t> whole;
  if (text.front() == ' ') {  // "2 1/3": a whole part, one space, then a fraction
    whole = first;
    text.remove_prefix(1);
  }
  const auto numerator = whole ? take_digits(text) : first;
  if (!numerator || text.empty() || text.front() != '/') return std::nullopt;
  text.remove_prefix(1);
  const auto denominator = take_digits(text);
  if (!denominator || !text.empty() || *denominator == 0) return std::nullopt;
  const Rational fraction(*numerator, *denominator);
  bool simplest = fraction.numerator() == *numerator && !fraction.whole();
  if (whole) simplest = simplest && *numerator < *denominator && *whole > 0;
  return WrittenNumber{whole ? Rational(*whole) + fraction : fraction, simplest, false};
}

}  // namespace

std::optional<WrittenNumber> parse_written_number(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  try {
    auto number = parse_unsigned(text);
    if (number && negative) number->value = Rational(0) - number->value;
    return number;
  } catch (const std::overflow_error&) {
    return std::nullopt;
  }
}

}  // namespace sumforge::practice
