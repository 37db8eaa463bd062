// A class of five names from four languages, and how a person of each of four locales lists them:
// for the tests of every list that follows the locale's order.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace sumforge {

inline const std::array<const char*, 5> kNamesOfFourLanguages = {"Zoë Ng", "Ñandú", "Łukasz", "Nora", "Lwia"};

struct LocaleOrder {
  const char* locale;
  std::vector<std::string> order;
};

inline const std::array<LocaleOrder, 4> kLocaleOrders = {{
    {"en_US.UTF-8", {"Łukasz", "Lwia", "Ñandú", "Nora", "Zoë Ng"}},
    {"de_DE.UTF-8", {"Łukasz", "Lwia", "Ñandú", "Nora", "Zoë Ng"}},
    {"es_ES.UTF-8", {"Łukasz", "Lwia", "Nora", "Ñandú", "Zoë Ng"}},
    {"pl_PL.UTF-8", {"Lwia", "Łukasz", "Ñandú", "Nora", "Zoë Ng"}},
}};

}  // namespace sumforge
