#include "practice/sheet_language.h"
#include "practice/sheet_words.h"

#include "practice/preset.h"

#include <gtest/gtest.h>

namespace sumforge::practice {
namespace {

TEST(SheetNumbers, AreWrittenWithTheMarkAskedAndTheLanguagesGroupsFromFiveDigits) {
  const std::string narrow_space = "\u202f";
  const struct {
    Language language;
    DecimalMark mark;
    Decimal number;
    std::string written;
  } cases[] = {
      {Language::de, DecimalMark::comma, {375, 2}, "3,75"},
      {Language::en, DecimalMark::point, {375, 2}, "3.75"},
      {Language::en, DecimalMark::point, {1234, 0}, "1234"},  // four digits stay together
      {Language::en, DecimalMark::point, {12345, 0}, "12,345"},
      {Language::en, DecimalMark::point, {123456789, 2}, "1,234,567.89"},
      {Language::de, DecimalMark::comma, {1234567, 0}, "1.234.567"},
      {Language::nl, DecimalMark::comma, {1234567, 1}, "123.456,7"},
      {Language::es, DecimalMark::comma, {22230, 0}, "22.230"},
      {Language::fr, DecimalMark::comma, {4567825, 2}, "45" + narrow_space + "678,25"},
      // The language's separator is never the decimal mark: a space stands between the groups then.
      {Language::de, DecimalMark::point, {1234567, 1}, "123" + narrow_space + "456.7"},
      {Language::en, DecimalMark::comma, {1234567, 1}, "123" + narrow_space + "456,7"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(sheet_number_text(each.number, number_marks(each.language, each.mark)), each.written)
        << language_name(each.language) << " " << decimal_mark_name(each.mark);
  }
}

TEST(SheetLanguage, ComesFromTheLocaleOrTheBrowser) {
  const struct {
    std::string locale;
    std::optional<Language> language;
    std::optional<DecimalMark> mark;
  } locales[] = {
      {"de_DE.UTF-8", Language::de, DecimalMark::comma}, {"fr_CA.UTF-8@euro", Language::fr, DecimalMark::comma},
      {"en_GB.UTF-8", Language::en, DecimalMark::point}, {"nl_BE", Language::nl, DecimalMark::comma},
      {"pt_BR.UTF-8", std::nullopt, DecimalMark::comma}, {"C", std::nullopt, std::nullopt},
      {"POSIX", std::nullopt, std::nullopt},             {"C.UTF-8", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& each : locales) {
    EXPECT_EQ(locale_language(each.locale), each.language) << each.locale;
    EXPECT_EQ(locale_decimal_mark(each.locale), each.mark) << each.locale;
  }
  const struct {
    std::string header;
    std::optional<Language> language;
  } headers[] = {
      {"fr-CH, fr;q=0.9, en;q=0.8, de;q=0.7, *;q=0.5", Language::fr},
      {"ja, nl;q=0.4, en;q=0.3", Language::nl},
      {"es-ES", Language::es},
      {"ja, zh-CN", std::nullopt},
      {"", std::nullopt},
      {";;;q=,,", std::nullopt},
  };
  for (const auto& each : headers) EXPECT_EQ(accepted_language(each.header), each.language) << each.header;
}

TEST(SheetWords, AreTheCataloguesWordsInTheLanguageAndEnglishElsewhere) {
  EXPECT_EQ(sheet_word(Language::de, "Name"), "Name");
  EXPECT_EQ(sheet_word(Language::de, "Class"), "Klasse");
  EXPECT_EQ(sheet_word(Language::de, "Date"), "Datum");
  EXPECT_EQ(sheet_word(Language::fr, "Answer key"), "Corrigé");
  EXPECT_EQ(sheet_word(Language::es, "Sheet"), "Hoja");
  EXPECT_EQ(sheet_word(Language::nl, "Add."), "Tel op.");
  EXPECT_EQ(sheet_word(Language::en, "Class"), "Class");
  // A teacher's own instruction, which no catalogue has, is printed as typed; nothing stays nothing.
  EXPECT_EQ(sheet_word(Language::de, "Work these out by Friday."), "Work these out by Friday.");
  EXPECT_EQ(sheet_word(Language::fr, ""), "");
}

// A shipped preset's title and instructions are in the catalogues: a text they lack is English in
// every language.
TEST(SheetWords, TheShippedPresetsAreWordedInEveryLanguage) {
  const auto translated = [](const std::string& english) {
    for (const Language language : {Language::de, Language::fr, Language::es, Language::nl}) {
      if (sheet_word(language, english) != english) return true;
    }
    return false;
  };
  for (const Preset& preset : shipped_presets()) {
    std::vector<std::string> texts{preset.description.title, preset.description.drill.instruction};
    for (const Section& section : preset.description.sections) texts.push_back(section.instruction);
    for (const std::string& text : texts) {
      if (!text.empty()) {
        EXPECT_TRUE(translated(text)) << preset.name << ": " << text;
      }
    }
  }
}

}  // namespace
}  // namespace sumforge::practice
