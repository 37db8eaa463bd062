// A pupil's sheet of the suite's own to scan in the tests: a short practice sheet with its code,
// drawn at 200 dots an inch, with rows of answer boxes drawn below its problems.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "scan/box_reading.h"

namespace sumforge::scan::testing {

struct FixtureSheet {
  std::string pdf;
  std::vector<cv::Mat> pages;  // drawn at 200 dots an inch, the boxes' edges on them
  double width = 0, height = 0;  // the paper, in points
  std::vector<std::vector<BoxArea>> problem_boxes;  // on the first page, three boxes a problem
};

// A letter sheet with the code `code`, and `problems` problems' boxes (at most 40).
FixtureSheet fixture_sheet(const std::string& code, int problems);

}  // namespace sumforge::scan::testing
