#include "practice/kinds/mixed/mixed_kind.h"

#include "practice/kinds/fraction/fraction_kind.h"

namespace sumforge::practice {

const ProblemKind& mixed_kind() { return fraction_family_kind(true); }

}  // namespace sumforge::practice
