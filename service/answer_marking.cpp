#include "service/answer_marking.h"

#include <cctype>

#include "practice/kinds/kinds.h"
#include "practice/typed_number.h"

namespace sumforge {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

bool problem_right(std::string_view typed_answer, std::string_view typed_remainder, const practice::Problem& problem) {
  using practice::typed_number_is;
  // A kind's problem is marked by its kind, against what goes in its box.
  if (!problem.kind.empty()) {
    const practice::ProblemKind* kind = practice::problem_kind_named(problem.kind);
    return kind && kind->answer_right(typed_answer, problem);
  }
  // A number bond's blank is its missing part; its sum is printed.
  if (problem.missing_part) return typed_number_is(typed_answer, problem.second);
  if (!problem.remainder) return typed_number_is(typed_answer, problem.answer);
  std::string_view remainder = trimmed(typed_remainder);
  if (remainder.empty()) {
    // "12 R3" in the answer's box.
    const std::size_t r = typed_answer.find_first_of("Rr");
    if (r == std::string_view::npos) return false;
    remainder = trimmed(typed_answer.substr(r));
    typed_answer = typed_answer.substr(0, r);
  }
  if (!remainder.empty() && (remainder.front() == 'R' || remainder.front() == 'r')) remainder.remove_prefix(1);
  return typed_number_is(typed_answer, problem.answer) && typed_number_is(remainder, *problem.remainder);
}

}  // namespace sumforge
