// Fractions: "3/4 + 1/8", "5/6 − 1/4", "2/3 × 4", "2/3 × 3/5", "3/4 ÷ 2", "3/4 of 24", with the
// denominators' range, the same, related (one a multiple of the other) or any denominators,
// proper or improper fractions, and the key's answers in simplest form, as mixed numbers where the
// teacher asks. Mixed numbers (practice/kinds/mixed/) are the same problems on whole parts and
// fractions: "2 1/3 + 1 3/4", "3 1/2 − 1 2/3", "1 1/2 × 3".
#pragma once

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

const ProblemKind& fraction_kind();

// The kind of fractions or, with `mixed`, of mixed numbers.
const ProblemKind& fraction_family_kind(bool mixed);

}  // namespace sumforge::practice
