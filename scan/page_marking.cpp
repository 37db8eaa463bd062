#include "scan/page_marking.h"

namespace sumforge::scan {

std::vector<MarkedProblem> mark_page(const cv::Mat& registered, const cv::Mat& printed,
                                     const std::vector<ProblemBoxes>& problems, const DigitModel& model) {
  // Every box of the page read at once: the classifier is quicker on many digits than on one.
  std::vector<BoxArea> boxes;
  for (const ProblemBoxes& problem : problems) boxes.insert(boxes.end(), problem.boxes.begin(), problem.boxes.end());
  std::vector<BoxReading> readings = read_boxes(registered, printed, boxes, model);
  std::vector<MarkedProblem> marked;
  auto next = readings.begin();
  for (const ProblemBoxes& problem : problems) {
    const std::vector<BoxReading> own(next, next + static_cast<std::ptrdiff_t>(problem.boxes.size()));
    next += static_cast<std::ptrdiff_t>(problem.boxes.size());
    MarkedProblem result{problem.problem, mark_problem(own, problem.expected), {}};
    for (const BoxReading& reading : own) result.crops.push_back(reading.crop);
    marked.push_back(std::move(result));
  }
  return marked;
}

}  // namespace sumforge::scan
