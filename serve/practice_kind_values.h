// The practice form's sections of a problem kind (practice/kinds/kinds.h): their fields, made
// from the kind's settings, read from what a browser sent and written back; and a section's values
// when its kind is changed. The four operations' sections are serve/practice_form.h's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice/kinds/problem_kind.h"
#include "serve/form.h"
#include "serve/practice_form.h"

namespace sumforge {

inline constexpr std::string_view kArithmetic = "arithmetic";  // a section of the four operations
inline constexpr std::string_view kKindField = "kind";         // s1_kind: the kind chosen
inline constexpr std::string_view kShownField = "shown";       // s1_shown, hidden: the kind shown

// Whether a section's field is a setting of some problem kind.
bool is_kind_setting(std::string_view field);

// A section of the kind as the page showed it: each setting (a flag as a tick, "yes" or not
// sent), the problems, the instruction and the layout, every one sent.
std::optional<MalformedForm> read_kind_fields(const std::multimap<std::string, std::string>& parameters, int number,
                                              const practice::ProblemKind& kind, PracticeSectionValues& section);

// The values of a section whose kind was changed from the one shown to `kind_name` ("arithmetic"
// or a kind's name): that kind's defaults, with the values of the same names kept (the numbers,
// the problems, the instruction, the layout).
PracticeSectionValues changed_kind(const PracticeSectionValues& shown, const std::string& kind_name);

// The fields of a kind's section as they are sent, after its kind and shown fields.
void append_kind_fields(const PracticeSectionValues& section, int number,
                        std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace sumforge
