#include "practice/rational_answer.h"

#include <string>

namespace sumforge::practice {
namespace {

// The answer with its outer spaces gone, runs of spaces made one and none beside a bar.
std::string tidied(std::string_view typed) {
  std::string out;
  for (const char c : typed) {
    const bool space = c == ' ' || c == '\t';
    if (space && (out.empty() || out.back() == ' ' || out.back() == '/')) continue;
    if (c == '/' && !out.empty() && out.back() == ' ') out.pop_back();
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

bool is_fraction_answer(std::string_view typed, const Rational& answer, const FractionAnswerRules& rules) {
  const auto written = parse_written_number(tidied(typed));
  if (!written || written->value != answer) return false;
  if (written->decimal) return rules.decimals_allowed;
  return written->simplest || !rules.simplest_form_required;
}

}  // namespace sumforge::practice
