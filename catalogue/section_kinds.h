// The catalogue's rows of what a practice sheet's section may be made of: the four operations,
// then one row for each problem kind, read from practice/kinds/kinds.h. Apart from the exercises'
// catalogue, so that the suite's programs, which print no practice sheets, do not carry the kinds.
#pragma once

#include <string_view>
#include <vector>

#include "practice/kinds/problem_kind.h"

namespace sumforge::catalogue {

struct SectionKind {
  std::string_view name;   // "arithmetic", "missing"
  std::string_view label;  // "The four operations", "Missing numbers"
  const practice::ProblemKind* kind;  // none for the four operations
};

// As the page and `make practice` offer them.
std::vector<SectionKind> section_kinds();

}  // namespace sumforge::catalogue
