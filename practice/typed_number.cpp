#include "practice/typed_number.h"

#include <cctype>
#include <optional>
#include <string>

namespace sumforge::practice {
namespace {

// More digits than any sheet's answer has, and few enough for a 64-bit number.
constexpr std::size_t kMostDigits = 18;

// The spaces a number may be grouped with: its own, the no-break space and the narrow one (UTF-8),
// all as ' '.
std::string with_plain_spaces(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\xC2\xA0") {
      plain += ' ';
      ++i;
    } else if (text.substr(i, 3) == "\xE2\x80\xAF" || text.substr(i, 3) == "\xE2\x80\x89") {
      plain += ' ';
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == '.' || c == ',' || c == ' ' || c == '\''; }

// The digits of a whole part written with or without one kind of separator between groups of
// three ("12,345"); none when it is written otherwise, or the separator is `decimal_mark`.
std::optional<std::string> whole_digits(std::string_view whole, char decimal_mark) {
  std::string digits;
  std::optional<char> separator;
  std::size_t group = 0;
  bool first_group = true;
  for (char c : whole) {
    if (is_digit(c)) {
      digits += c;
      ++group;
      continue;
    }
    if (c == decimal_mark || (separator && c != *separator) || group == 0 || (first_group ? group > 3 : group != 3)) {
      return std::nullopt;
    }
    separator = c;
    first_group = false;
    group = 0;
  }
  if (separator && group != 3) return std::nullopt;
  return digits;
}

// The number `text` holds with `decimal_mark` at `mark` (npos: a whole number).
std::optional<Decimal> number_of(std::string_view text, std::size_t mark) {
  const std::string_view whole = text.substr(0, mark);
  const std::string_view places = mark == std::string_view::npos ? std::string_view{} : text.substr(mark + 1);
  const char decimal_mark = mark == std::string_view::npos ? '\0' : text[mark];
  std::optional<std::string> digits = whole_digits(whole, decimal_mark);
  if (!digits) return std::nullopt;
  for (char c : places) {
    if (!is_digit(c)) return std::nullopt;
  }
  *digits += places;
  if (digits->empty() || digits->size() > kMostDigits) return std::nullopt;
  return Decimal{std::stoll(*digits), static_cast<int>(places.size())};
}

bool same_number(Decimal a, Decimal b) {
  // Brought to the same places, while neither outgrows 18 digits.
  while (a.places < b.places && a.scaled < 100'000'000'000'000'000) a = {a.scaled * 10, a.places + 1};
  while (b.places < a.places && b.scaled < 100'000'000'000'000'000) b = {b.scaled * 10, b.places + 1};
  return a == b;
}

}  // namespace

bool typed_number_is(std::string_view typed, const Decimal& expected) {
  const std::string plain = with_plain_spaces(typed);
  std::string_view text = trimmed(plain);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text = trimmed(text.substr(1));
  }
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c) && !is_separator(c)) return false;
  }
  const Decimal wanted = expected;
  const auto matches = [&](std::size_t mark) {
    const std::optional<Decimal> number = number_of(text, mark);
    if (!number) return false;
    const Decimal sign_kept{negative ? -number->scaled : number->scaled, number->places};
    return same_number(sign_kept, wanted) || (number->scaled == 0 && wanted.scaled == 0);
  };
  // Either mark may be the decimal one (its last), or the number whole and grouped: right when one
  // way of reading it is the answer, as "1,250" is both 1250 and 1.25 to a reader who knows not which.
  return matches(std::string_view::npos) || (text.find('.') != std::string_view::npos && matches(text.rfind('.'))) ||
         (text.find(',') != std::string_view::npos && matches(text.rfind(',')));
}

}  // namespace sumforge::practice
