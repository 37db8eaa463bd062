#include "scan/problem_verdict.h"

#include <algorithm>
#include <stdexcept>

namespace sumforge::scan {
namespace {

constexpr double kRightBeforeReading = 0.75;  // the share of answers right on a sheet, as a prior
constexpr double kCertain = 0.99;             // the least probability of a verdict given
// A misread digit is more often read as another with confidence than another read as the key's: a
// wrong mark asks for more, so that a right answer misread stays unsure.
constexpr double kCertainWrong = 0.9999;

// The probability that the box holds `wanted`: a digit, or a space for nothing.
double probability_of(const BoxReading& box, char wanted) {
  if (wanted == ' ') return box.blank;
  return (1 - box.blank) * box.digits[static_cast<std::size_t>(wanted - '0')];
}

char likeliest(const BoxReading& box) {
  if (box.blank >= 0.5) return ' ';
  return static_cast<char>('0' + (std::max_element(box.digits.begin(), box.digits.end()) - box.digits.begin()));
}

// The key's digits read, but not each in its box: the pupil may have started a column over.
bool holds_key_elsewhere(std::string_view read, std::string_view expected) {
  std::string digits(expected);
  std::erase(digits, ' ');
  return read == digits;
}

}  // namespace

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::right: return "right";
    case Verdict::wrong: return "wrong";
    case Verdict::unsure: return "unsure";
  }
  return "unsure";
}

ProblemMark mark_problem(const std::vector<BoxReading>& boxes, std::string_view expected) {
  if (expected.size() != boxes.size()) throw std::invalid_argument("a problem's key and boxes differ in number");
  ProblemMark mark;
  // No box read is no reading: the teacher says.
  if (boxes.empty()) return {"", Verdict::unsure, 0.5};
  double key_likelihood = 1;
  bool read_is_key = true;
  for (std::size_t index = 0; index < boxes.size(); ++index) {
    key_likelihood *= probability_of(boxes[index], expected[index]);
    const char read = likeliest(boxes[index]);
    read_is_key = read_is_key && read == expected[index];
    if (read != ' ') mark.read += read;
  }
  const double right = kRightBeforeReading * key_likelihood /
                       (kRightBeforeReading * key_likelihood + (1 - kRightBeforeReading) * (1 - key_likelihood));
  // A box neither plainly empty nor plainly written in (a faint or partial mark) leaves its digit in
  // doubt, whatever the classifier makes of the part it sees.
  const bool boxes_plain = std::all_of(boxes.begin(), boxes.end(), [](const BoxReading& box) {
    return box.blank <= 1 - kCertain || box.blank >= kCertain;
  });
  if (!boxes_plain) {
    mark.confidence = std::max(right, 1 - right);
  } else if (read_is_key && right >= kCertain) {
    mark.verdict = Verdict::right;
    mark.confidence = right;
  } else if (!read_is_key && 1 - right >= kCertainWrong && !holds_key_elsewhere(mark.read, expected)) {
    mark.verdict = Verdict::wrong;
    mark.confidence = 1 - right;
  } else {
    mark.confidence = std::max(right, 1 - right);
  }
  return mark;
}

}  // namespace sumforge::scan
