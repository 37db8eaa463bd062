#include "practice/kinds/kinds.h"

#include <algorithm>
#include <vector>

#include "practice/kinds/fraction/fraction_kind.h"
#include "practice/kinds/missing/missing_kind.h"
#include "practice/kinds/mixed/mixed_kind.h"
#include "practice/kinds/order/order_kind.h"
#include "practice/kinds/percent/percent_kind.h"
#include "practice/kinds/place_value/place_value_kind.h"
#include "practice/typed_number.h"

namespace sumforge::practice {

std::span<const ProblemKind* const> problem_kinds() {
  static const std::vector<const ProblemKind*> kinds = {
      &missing_kind(),
      &fraction_kind(),
      &mixed_kind(),
      &percent_kind(),
      &place_value_kind(),
      &order_kind(),
  };
  return kinds;
}

const ProblemKind* problem_kind_named(std::string_view name) {
  const auto kinds = problem_kinds();
  const auto found = std::ranges::find_if(kinds, [name](const ProblemKind* kind) { return kind->name() == name; });
  return found == kinds.end() ? nullptr : *found;
}

KindSettings with_fallbacks(const ProblemKind& kind, KindSettings given) {
  for (const Setting& setting : kind.settings()) given.try_emplace(std::string(setting.name), setting.fallback);
  return given;
}

bool ProblemKind::answer_right(std::string_view typed, const Problem& problem) const {
  const std::optional<Decimal> answer = decimal_from_text(problem.answer_text);
  return answer && typed_number_is(typed, *answer);
}

}  // namespace sumforge::practice
