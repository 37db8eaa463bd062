#include "journal/names.h"

#include <gtest/gtest.h>

#include "runtime/testing/scoped_environment.h"

namespace sumforge {
namespace {

TEST(Names, MatchWhateverTheirCaseOrComposition) {
  const char* const zoe[] = {"Zoë Ng", "ZOË NG", "zoë ng", "Zoe\u0308 Ng", "ZOE\u0308 NG", "zOë nG"};
  for (const char* one : zoe) {
    for (const char* other : zoe) EXPECT_TRUE(same_name(one, other)) << one << " / " << other;
  }
  EXPECT_TRUE(same_name("Straße", "STRASSE"));  // full folding, not letter for letter
  EXPECT_TRUE(same_name("ŁUKASZ", "łukasz"));
  EXPECT_TRUE(same_name("Ǆemal", "ǆemal"));
  for (const auto& [one, other] : {std::pair{"Zoë Ng", "Zoe Ng"}, {"Ada", "Adam"}, {"Łukasz", "Lukasz"}}) {
    EXPECT_FALSE(same_name(one, other)) << one << " / " << other;
  }
}

TEST(Names, ComposeAsAKeyboardTypesThem) {
  EXPECT_EQ(composed_name("Zoe\u0308 Ng"), "Zoë Ng");
  EXPECT_EQ(composed_name("\u212Bngstro\u0308m"), "Ångström");  // the Angstrom sign is the letter Å
  EXPECT_EQ(composed_name("Ñandú"), "Ñandú");
}

TEST(Names, TellInvisibleCharactersAndBidiControls) {
  for (char32_t invisible : {U' ', U'\u00A0', U'\u00AD', U'\u200B', U'\u200D', U'\u2060', U'\u3000', U'\uFE0F', U'\uFEFF'}) {
    EXPECT_TRUE(is_invisible(invisible)) << static_cast<unsigned>(invisible);
  }
  for (char32_t bidi : {U'\u061C', U'\u200E', U'\u200F', U'\u202A', U'\u202E', U'\u2066', U'\u2069'}) {
    EXPECT_TRUE(is_bidi_control(bidi)) << static_cast<unsigned>(bidi);
  }
  for (char32_t shown : {U'a', U'Ñ', U'\u05D0', U'\u0627', U'\u0308'}) {
    EXPECT_FALSE(is_invisible(shown)) << static_cast<unsigned>(shown);
    EXPECT_FALSE(is_bidi_control(shown)) << static_cast<unsigned>(shown);
  }
}

std::vector<std::string> sorted(std::vector<std::string> names, const NameOrder& order) {
  order.sort(names, [](const std::string& name) -> const std::string& { return name; });
  return names;
}

const std::vector<std::string> kClass = {"Zoë Ng", "Ñandú", "Łukasz", "Nora", "Lwia",  "Lena",
                                         "Oskar",  "Ömer",  "Ana",    "Ćwik", "Czesław"};

TEST(Names, SortAsAPersonOfTheLocaleDoes) {
  const std::vector<std::string> latin = {"Ana",  "Ćwik",  "Czesław", "Lena",  "Łukasz", "Lwia",
                                          "Ñandú", "Nora", "Ömer",    "Oskar", "Zoë Ng"};
  struct Case {
    const char* locale;
    std::vector<std::string> order;
  } cases[] = {
      {"de_DE.UTF-8", latin},
      {"en_GB.UTF-8", latin},
      {"es_ES.UTF-8", {"Ana", "Ćwik", "Czesław", "Lena", "Łukasz", "Lwia", "Nora", "Ñandú", "Ömer", "Oskar", "Zoë Ng"}},
      {"pl_PL.UTF-8", {"Ana", "Czesław", "Ćwik", "Lena", "Lwia", "Łukasz", "Ñandú", "Nora", "Ömer", "Oskar", "Zoë Ng"}},
      {"pl-PL", {"Ana", "Czesław", "Ćwik", "Lena", "Lwia", "Łukasz", "Ñandú", "Nora", "Ömer", "Oskar", "Zoë Ng"}},
      {"C", latin},
      {"", latin},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(kClass, NameOrder(c.locale)), c.order) << c.locale;
}

TEST(Names, SortNamesKeptDecomposedWithTheirComposedSpellings) {
  EXPECT_EQ(sorted({"Zoe\u0308 Ng", "Zoë Na", "Zoe Nz"}, NameOrder("en_US")),
            (std::vector<std::string>{"Zoë Na", "Zoe\u0308 Ng", "Zoe Nz"}));
}

// The process's locale for collation, as POSIX ranks its variables.
TEST(Names, TakeTheProcesssLocaleFromLcAllThenLcCollateThenLang) {
  ScopedEnvironment environment;
  const std::vector<std::string> two = {"Ñandú", "Nora"};
  const std::vector<std::string> spanish = {"Nora", "Ñandú"};
  environment.set("LC_ALL", nullptr);
  environment.set("LC_COLLATE", nullptr);
  environment.set("LANG", "es_ES.UTF-8");
  EXPECT_EQ(sorted(two, NameOrder::of_process()), spanish);
  environment.set("LC_COLLATE", "en_US.UTF-8");
  EXPECT_EQ(sorted(two, NameOrder::of_process()), two);
  environment.set("LC_ALL", "es_MX.UTF-8");
  EXPECT_EQ(sorted(two, NameOrder::of_process()), spanish);
  environment.set("LC_ALL", "");  // empty is unset
  EXPECT_EQ(sorted(two, NameOrder::of_process()), two);
}

}  // namespace
}  // namespace sumforge
