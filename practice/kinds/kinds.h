// The problem kinds a section may be of, beside the four operations: each a folder of its own
// under practice/kinds/ and one row of the list in kinds.cpp.
#pragma once

#include <span>
#include <string_view>

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

// Every kind, in the order the page and the help show them.
std::span<const ProblemKind* const> problem_kinds();
// The kind of that name; none for any other text.
const ProblemKind* problem_kind_named(std::string_view name);

}  // namespace sumforge::practice
