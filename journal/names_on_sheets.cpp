#include "journal/names_on_sheets.h"

#include "runtime/cp437.h"

namespace sumforge {

std::string_view names_word(NamesOnSheets names) {
  switch (names) {
    case NamesOnSheets::initials:
      return "initials";
    case NamesOnSheets::number:
      return "number";
    case NamesOnSheets::full:
      break;
  }
  return "full";
}

std::optional<NamesOnSheets> names_of_word(std::string_view word) {
  for (NamesOnSheets names : {NamesOnSheets::full, NamesOnSheets::initials, NamesOnSheets::number}) {
    if (names_word(names) == word) return names;
  }
  return std::nullopt;
}

std::string initials_of(std::string_view name) {
  std::string initials;
  bool word_start = true;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> character = next_utf8(name, at);
    if (!character) {
      ++at;  // not UTF-8: no letter of the name
      continue;
    }
    if (*character == U' ' || *character == U'-') {
      if (!word_start) initials += *character == U'-' ? "-" : " ";
      word_start = true;
      continue;
    }
    if (word_start) {
      initials.append(name.substr(start, at - start)).append(".");
      word_start = false;
    }
  }
  while (!initials.empty() && (initials.back() == ' ' || initials.back() == '-')) initials.pop_back();
  return initials;
}

std::string name_on_sheet(std::string_view name, std::optional<int> number, NamesOnSheets names) {
  switch (names) {
    case NamesOnSheets::initials:
      return initials_of(name);
    case NamesOnSheets::number:
      return number ? std::to_string(*number) : std::string();
    case NamesOnSheets::full:
      break;
  }
  return std::string(name);
}

}  // namespace sumforge
