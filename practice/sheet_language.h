// The language a practice sheet is written in, and how its numbers are written: the decimal mark
// and the separator of digit groups, as the language writes them (from ICU's locale data). The
// words themselves come from the gettext catalogues of po/, through practice/sheet_words.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// The languages a sheet can be written in.
std::string_view language_name(Language language);
std::optional<Language> named_language(std::string_view name);
std::string_view decimal_mark_name(DecimalMark mark);
std::optional<DecimalMark> named_decimal_mark(std::string_view name);

// The language of a locale name as LC_ALL, LC_MESSAGES or LANG give it ("de_DE.UTF-8", "fr"):
// none for C, POSIX, an empty name or a language no sheet is written in.
std::optional<Language> locale_language(std::string_view locale);
// The decimal mark of a locale name as LC_ALL, LC_NUMERIC or LANG give it: the comma where the
// locale's own decimal separator is one, else the point; none for C, POSIX and an empty name.
std::optional<DecimalMark> locale_decimal_mark(std::string_view locale);
// The decimal mark the language writes: the comma in de, fr, es and nl.
DecimalMark language_decimal_mark(Language language);

// The language an HTTP Accept-Language header asks for first among the sheets' languages; none when
// it asks for none of them.
std::optional<Language> accepted_language(std::string_view header);

// The characters a number is written with.
struct NumberMarks {
  std::string decimal;  // "." or ","
  // Between groups of three digits of the whole part, when it has five digits or more: the
  // language's own, or a narrow no-break space where that is the decimal mark (German with a
  // decimal point: 12 345.5, never 12.345.5).
  std::string group;
};
NumberMarks number_marks(Language language, DecimalMark mark);

// The whole part's digits ("12345") with the group separator where they are five or more
// ("12.345"); "-" in front stays in front.
std::string grouped_whole(std::string_view whole, const NumberMarks& marks);

// A number as the sheet prints it: "3,75", "12 345", "1234".
std::string sheet_number_text(const Decimal& number, const NumberMarks& marks);

}  // namespace sumforge::practice
