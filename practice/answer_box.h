// Where one digit of a problem's answer is written on the pupils' pages: the box a scan reads it
// from.
#pragma once

#include <vector>

namespace sumforge::practice {

// On page `page` of its sheet (from 1), in points from the page's top-left corner, y downward.
struct AnswerBox {
  int page = 0;
  double x = 0, y = 0, w = 0, h = 0;

  bool operator==(const AnswerBox&) const = default;
};

// A sheet's boxes: for each of its problems in the sheet's order, its answer digits' boxes, left to
// right.
using SheetBoxes = std::vector<std::vector<AnswerBox>>;

}  // namespace sumforge::practice
