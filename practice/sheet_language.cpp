#include "practice/sheet_language.h"

#include <unicode/dcfmtsym.h>
#include <unicode/uenum.h>
#include <unicode/uloc.h>

#include <array>
#include <memory>

namespace sumforge::practice {

namespace {

constexpr std::array<const char*, 5> kLanguageNames = {"en", "de", "fr", "es", "nl"};
constexpr char kNarrowNoBreakSpace[] = "\u202f";

// The ICU locale of a POSIX locale name: "de_DE.UTF-8@euro" is "de_DE".
std::string icu_locale_name(std::string_view locale) {
  const std::size_t end = locale.find_first_of(".@");
  return std::string(locale.substr(0, end));
}

bool names_no_language(std::string_view locale) {
  const std::string name = icu_locale_name(locale);
  return name.empty() || name == "C" || name == "POSIX";
}

std::string symbol(const icu::DecimalFormatSymbols& symbols, icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
  std::string text;
  symbols.getSymbol(which).toUTF8String(text);
  return text;
}

DecimalMark icu_decimal_mark(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icu::Locale(locale.c_str()), status);
  if (U_FAILURE(status)) return DecimalMark::point;
  return symbol(symbols, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol) == "," ? DecimalMark::comma
                                                                                   : DecimalMark::point;
}

}  // namespace

std::string_view language_name(Language language) { return kLanguageNames[static_cast<std::size_t>(language)]; }

std::optional<Language> named_language(std::string_view name) {
  for (std::size_t index = 0; index < kLanguageNames.size(); ++index) {
    if (name == kLanguageNames[index]) return static_cast<Language>(index);
  }
  return std::nullopt;
}

std::string_view decimal_mark_name(DecimalMark mark) { return mark == DecimalMark::comma ? "comma" : "point"; }

std::optional<DecimalMark> named_decimal_mark(std::string_view name) {
  if (name == "comma") return DecimalMark::comma;
  if (name == "point") return DecimalMark::point;
  return std::nullopt;
}

std::optional<Language> locale_language(std::string_view locale) {
  if (names_no_language(locale)) return std::nullopt;
  const std::string name = icu_locale_name(locale);
  return named_language(name.substr(0, name.find_first_of("_-")));
}

std::optional<DecimalMark> locale_decimal_mark(std::string_view locale) {
  if (names_no_language(locale)) return std::nullopt;
  return icu_decimal_mark(icu_locale_name(locale));
}

DecimalMark language_decimal_mark(Language language) { return icu_decimal_mark(std::string(language_name(language))); }

std::optional<Language> accepted_language(std::string_view header) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UEnumeration, decltype(&uenum_close)> available(
      uenum_openCharStringsEnumeration(kLanguageNames.data(), static_cast<int32_t>(kLanguageNames.size()), &status),
      &uenum_close);
  if (U_FAILURE(status)) return std::nullopt;
  std::array<char, ULOC_FULLNAME_CAPACITY> chosen{};
  UAcceptResult result = ULOC_ACCEPT_FAILED;
  const std::string asked(header);
  uloc_acceptLanguageFromHTTP(chosen.data(), static_cast<int32_t>(chosen.size()), &result, asked.c_str(),
                              available.get(), &status);
  if (U_FAILURE(status) || result == ULOC_ACCEPT_FAILED) return std::nullopt;
  return named_language(chosen.data());
}

NumberMarks number_marks(Language language, DecimalMark mark) {
  NumberMarks marks{.decimal = mark == DecimalMark::comma ? "," : ".", .group = kNarrowNoBreakSpace};
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icu::Locale(std::string(language_name(language)).c_str()), status);
  if (U_FAILURE(status)) return marks;
  std::string group = symbol(symbols, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
  // A plain space could break a number over two lines; the narrow no-break one never does.
  if (group == " " || group == "\u00a0") group = kNarrowNoBreakSpace;
  if (!group.empty() && group != marks.decimal) marks.group = std::move(group);
  return marks;
}

std::string grouped_whole(std::string_view whole, const NumberMarks& marks) {
  const std::size_t sign = !whole.empty() && whole.front() == '-' ? 1 : 0;
  const std::string_view digits = whole.substr(sign);
  if (digits.size() < 5) return std::string(whole);
  std::string text(whole.substr(0, sign));
  for (std::size_t index = 0; index < digits.size(); ++index) {
    if (index > 0 && (digits.size() - index) % 3 == 0) text += marks.group;
    text += digits[index];
  }
  return text;
}

std::string sheet_number_text(const Decimal& number, const NumberMarks& marks) {
  const std::string text = decimal_text(number);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return grouped_whole(text, marks);
  return grouped_whole(std::string_view(text).substr(0, point), marks) + marks.decimal + text.substr(point + 1);
}

}  // namespace sumforge::practice
