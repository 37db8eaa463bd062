#include "service/marking_sheet.h"

#include <algorithm>

#include "printout/practice_boxes.h"

namespace sumforge {
namespace {

std::string digits_of(const practice::Decimal& number) {
  std::string digits = practice::decimal_text(number);
  std::erase_if(digits, [](char symbol) { return symbol < '0' || symbol > '9'; });
  return digits;
}

// What the pupil writes in the boxes, as the key does.
std::string key_of(const practice::Problem& problem) {
  // A kind's problem: what its box holds, not the operation's answer.
  if (!problem.kind.empty()) {
    std::string key = problem.answer_text;
    std::erase_if(key, [](char symbol) { return symbol < '0' || symbol > '9'; });
    return key;
  }
  std::string key = digits_of(problem.missing_part ? problem.second : problem.answer);
  if (problem.remainder) key += digits_of(*problem.remainder);
  return key;
}

}  // namespace

std::vector<SheetProblem> sheet_problems(const practice::DrawnSheet& sheet, const PracticePageOptions& options) {
  const practice::SheetBoxes boxes = answer_boxes(sheet, options);
  std::vector<SheetProblem> problems;
  std::size_t index = 0;
  for (const practice::DrawnSection& section : sheet.sections) {
    for (const practice::Problem& problem : section.problems) {
      SheetProblem& laid = problems.emplace_back();
      laid.key = key_of(problem);
      laid.boxes.problem = static_cast<int>(index) + 1;
      const std::vector<practice::AnswerBox> own = index < boxes.size() ? boxes[index] : std::vector<practice::AnswerBox>{};
      ++index;
      // Boxes that do not hold the key's digits one each are not read: the problem stays unsure.
      if (own.empty() || own.size() != laid.key.size()) continue;
      laid.page = own.front().page;
      const practice::AnswerBox& first = own.front();
      // Its side away from the first digit only, where the first digit's own ink does not reach.
      laid.boxes.boxes.push_back({first.x - first.w, first.y, first.w * 0.85, first.h});
      laid.boxes.expected = " " + laid.key;
      for (const practice::AnswerBox& box : own) laid.boxes.boxes.push_back({box.x, box.y, box.w, box.h});
    }
  }
  return problems;
}

}  // namespace sumforge
