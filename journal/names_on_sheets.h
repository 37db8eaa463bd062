// A pupil as their class's sheets name them: for schools that keep names off paper, their initials
// or their number on the class's list in place of their name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "journal/journal.h"

namespace sumforge {

// "full", "initials", "number"; and back, none for another word.
std::string_view names_word(NamesOnSheets names);
std::optional<NamesOnSheets> names_of_word(std::string_view word);

// The first letter of each word of the name, each followed by a full stop, the parts of a
// hyphenated word too: "Zoë Ng" is "Z. N.", "Anna-Lena Roth" is "A.-L. R.".
std::string initials_of(std::string_view name);

// The pupil as `names` prints them: `number` is theirs on the list, from 1 (none: off the list,
// printed as no number).
std::string name_on_sheet(std::string_view name, std::optional<int> number, NamesOnSheets names);

}  // namespace sumforge
