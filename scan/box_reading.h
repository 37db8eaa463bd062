// Each answer digit's box cut from a registered page and read: empty, or a digit with the
// classifier's probabilities.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

#include "scan/digit_model.h"

namespace sumforge::scan {

// A box on the paper, in points from the page's top left corner.
struct BoxArea {
  double x = 0, y = 0, width = 0, height = 0;
};

struct BoxReading {
  double blank = 1;              // the probability that nothing is written in the box
  DigitProbabilities digits{};   // each digit's, if something is
  cv::Mat crop;                  // what was written in the box as scanned, on white, the print left out
};

// The inside of the box on a registered page (registered_page), its printed edge left out.
cv::Mat box_inside(const cv::Mat& page, const BoxArea& box);

// Grey levels below this are ink; below the faint level, a mark of some kind.
inline constexpr int kInkLevel = 150;
inline constexpr int kFaintLevel = 205;

// The ink written in a box: 255 where the scan's inside is darker than `level` and the printed
// page's is not (nor near it), specks left out.
cv::Mat written_ink(const cv::Mat& inside, const cv::Mat& printed_inside, int level = kInkLevel);

// The written ink as the classifier's digits stand: light on black, scaled to their height and
// centred by its weight; none when there is none.
std::optional<cv::Mat> written_digit(const cv::Mat& inside, const cv::Mat& ink);

// The boxes of a registered page read; `printed` is the page as printed, drawn at kScanDpi, so that
// what was printed in or across a box (its edges, squared paper) is not taken for writing.
std::vector<BoxReading> read_boxes(const cv::Mat& page, const cv::Mat& printed, const std::vector<BoxArea>& boxes,
                                   const DigitModel& model);

}  // namespace sumforge::scan
