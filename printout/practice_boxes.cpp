#include "printout/practice_boxes.h"

#include <algorithm>
#include <memory>

#include "printout/practice_pages.h"

namespace sumforge {

practice::SheetBoxes answer_boxes(const std::vector<LaidOutPage>& pages) {
  struct Numbered {
    int section = 0, index = 0;
    std::vector<practice::AnswerBox> boxes;
  };
  std::vector<Numbered> problems;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    for (const PlacedProblem& placed : pages[page].problems) {
      Numbered& numbered = problems.emplace_back(Numbered{.section = placed.section, .index = placed.index, .boxes = {}});
      for (const Box& box : placed.answer_boxes) {
        numbered.boxes.push_back(
            practice::AnswerBox{.page = static_cast<int>(page) + 1, .x = box.x, .y = box.y, .w = box.w, .h = box.h});
      }
    }
  }
  // A drill's facts are numbered down its columns, not in the order they are placed.
  std::stable_sort(problems.begin(), problems.end(), [](const Numbered& one, const Numbered& other) {
    return one.section != other.section ? one.section < other.section : one.index < other.index;
  });
  practice::SheetBoxes boxes;
  for (Numbered& numbered : problems) boxes.push_back(std::move(numbered.boxes));
  return boxes;
}

practice::SheetBoxes answer_boxes(const practice::DrawnSheet& sheet, const PracticePageOptions& options) {
  PracticePageOptions pupils = options;
  pupils.answers = false;
  return answer_boxes(lay_out_sheet(sheet, pupils, *practice_type_measure()));
}

}  // namespace sumforge
