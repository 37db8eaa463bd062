// Whether a problem's answer, as its boxes were read, is the key's: right, wrong, or unsure when
// the reading is not certain enough to say. The key's answer is the prior (most answers on a
// sheet are right), so that a doubtful reading is never marked wrong that may be right, nor right
// that may be wrong: it is left to the teacher.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/box_reading.h"

namespace sumforge::scan {

enum class Verdict { right, wrong, unsure };

std::string_view verdict_name(Verdict verdict);

struct ProblemMark {
  std::string read;        // the digits read, left to right; empty for an empty answer
  Verdict verdict = Verdict::unsure;
  double confidence = 0;   // the probability of the verdict, or of the likelier one when unsure
};

// `expected` has a character for each box, left to right: the key's digit in it, or a space for a
// box the key leaves empty. With no boxes the problem is unsure.
ProblemMark mark_problem(const std::vector<BoxReading>& boxes, std::string_view expected);

}  // namespace sumforge::scan
