#include "scan/testing/sheet_fixture.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

#include "printout/practice_layout.h"
#include "printout/practice_pages.h"
#include "scan/scanned_pages.h"
#include "scan/testing/synthetic_scans.h"

namespace sumforge::scan::testing {

FixtureSheet fixture_sheet(const std::string& code, int problems) {
  practice::DrawnSection section{.instruction = "Add.", .layout = practice::Layout::vertical, .squared_paper = false,
                                 .problems = {}};
  for (int index = 0; index < 4; ++index) {
    section.problems.push_back({.operation = frame::Operation::add, .first = {120 + index, 0}, .second = {300, 0},
                                .answer = {420 + index, 0}, .remainder = std::nullopt, .missing_part = false});
  }
  const practice::DrawnSheet sheet{.sheet_number = 12, .heading = "Maple Street Primary School", .title = "Practice",
                                   .code = code, .sections = {section}};
  FixtureSheet fixture;
  std::string error;
  if (practice_pdf({sheet}, PracticePageOptions{.paper = Paper::letter}, fixture.pdf, error) != RenderStatus::written) {
    throw std::runtime_error("the fixture's sheet cannot be drawn: " + error);
  }
  fixture.pages = drawn_pages(fixture.pdf);
  const PaperSize paper = paper_size(Paper::letter);
  fixture.width = paper.width;
  fixture.height = paper.height;
  // Four columns of ten problems below the sheet's own, boxes 20 by 26 points as the digits' cells.
  constexpr double kPixelsPerPoint = kScanDpi / 72;
  for (int index = 0; index < problems; ++index) {
    std::vector<BoxArea> boxes;
    for (int box = 0; box < 3; ++box) {
      boxes.push_back({.x = 70 + (index / 10) * 125.0 + box * 22.0, .y = 330 + (index % 10) * 36.0, .width = 20, .height = 26});
      const BoxArea& area = boxes.back();
      cv::rectangle(fixture.pages[0],
                    cv::Rect(cv::Point(static_cast<int>(area.x * kPixelsPerPoint), static_cast<int>(area.y * kPixelsPerPoint)),
                             cv::Point(static_cast<int>((area.x + area.width) * kPixelsPerPoint),
                                       static_cast<int>((area.y + area.height) * kPixelsPerPoint))),
                    cv::Scalar(90), 2);
    }
    fixture.problem_boxes.push_back(std::move(boxes));
  }
  return fixture;
}

}  // namespace sumforge::scan::testing
