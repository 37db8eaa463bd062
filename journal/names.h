// People's names by Unicode's rules, with ICU behind them: one spelling of each name, the names
// that are one whatever their case or the composition of their letters, and the order a person of
// the locale lists them in. Names are UTF-8; bytes that are not UTF-8 count as U+FFFD.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge {

// The name in Normalization Form C: "Zoe" followed by U+0308 is "Zoë", as a keyboard types it.
std::string composed_name(std::string_view name);

// What names that are one have in common: the name fully case-folded, in NFC. "ZOË NG", "zoë ng"
// and "Zoe\u0308 Ng" share it; "Straße" shares it with "STRASSE".
std::string name_match_key(std::string_view name);
bool same_name(std::string_view one, std::string_view other);

// A character that shows nothing: white space (U+00A0, U+3000) and the default-ignorable ones
// (U+200B, U+00AD, U+FEFF, variation selectors).
bool is_invisible(char32_t character);
// A control of bidirectional text (U+200E, U+202E, U+2066 and their kin), which reorders what a
// screen shows of the text around it.
bool is_bidi_control(char32_t character);

// The order of names in a locale's collation: "Ñandú" after "Nora" in Spanish, "Łukasz" after
// "Lwia" in Polish, both among the N and L names in English or German.
class NameOrder {
 public:
  // A locale as POSIX writes it ("pl_PL.UTF-8") or as BCP 47 does ("pl-PL"); "", "C" and "POSIX"
  // are Unicode's root order, as is a locale ICU does not know.
  explicit NameOrder(std::string_view locale);
  // The order of the process's locale for collation: LC_ALL, else LC_COLLATE, else LANG.
  static NameOrder of_process();

  // Bytes that compare, as std::string, as the names do.
  std::string sort_key(std::string_view name) const;

  // Sorts `items` by the name `name_of` gives of each, keeping the order of names that collate as one.
  template <class Item, class NameOf>
  void sort(std::vector<Item>& items, NameOf name_of) const {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const Item& item : items) keys.push_back(sort_key(name_of(item)));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t one, std::size_t other) { return keys[one] < keys[other]; });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (std::size_t index : order) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
  }

  struct Collation;

 private:
  std::shared_ptr<const Collation> collation_;  // shared by every order of its locale, used const only
};

}  // namespace sumforge
