// A registered page's problems marked: each problem's boxes read and judged against the key.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "scan/box_reading.h"
#include "scan/digit_model.h"
#include "scan/problem_verdict.h"

namespace sumforge::scan {

// A problem of the page: its boxes, left to right, and what the key has in each (a digit, or a
// space for a box left empty).
struct ProblemBoxes {
  int problem = 1;  // in the sheet's order, from 1
  std::vector<BoxArea> boxes;
  std::string expected;
};

struct MarkedProblem {
  int problem = 1;
  ProblemMark mark;
  std::vector<cv::Mat> crops;  // each box's inside as scanned
};

// `printed` is the page as printed (read_boxes).
std::vector<MarkedProblem> mark_page(const cv::Mat& registered, const cv::Mat& printed,
                                     const std::vector<ProblemBoxes>& problems, const DigitModel& model);

}  // namespace sumforge::scan
