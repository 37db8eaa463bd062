#include "scan/box_reading.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "scan/scanned_pages.h"

namespace sumforge::scan {
namespace {

constexpr double kPixelsPerPoint = kScanDpi / 72;
// The edge left out of a box: its printed line and a little room for the page's registration.
constexpr double kEdgeShare = 0.08;
constexpr double kEdgePoints = 0.6;
constexpr int kSpeckPixels = 12;     // a blot of ink no larger is a speck of the scan, not writing
// Ink shares of the inside: below the first the box is empty, above the second it is written in.
constexpr double kEmptyShare = 0.012;
constexpr double kWrittenShare = 0.03;
constexpr int kDigitHeight = 15;     // pixels, as the training digits stand in their cells

// Whether the writing (dark on white) runs into the edge of its crop, on any side.
bool cut_by_edge(const cv::Mat& writing) {
  constexpr int kMostOnEdge = 3;  // pixels
  const cv::Mat ink = writing < kInkLevel;
  return cv::countNonZero(ink.col(0)) > kMostOnEdge || cv::countNonZero(ink.col(ink.cols - 1)) > kMostOnEdge ||
         cv::countNonZero(ink.row(0)) > kMostOnEdge || cv::countNonZero(ink.row(ink.rows - 1)) > kMostOnEdge;
}

}  // namespace

cv::Mat written_ink(const cv::Mat& inside, const cv::Mat& printed_inside, int level) {
  cv::Mat ink, printed;
  cv::threshold(inside, ink, level, 255, cv::THRESH_BINARY_INV);
  // Near the print, by the little the registration may be out.
  cv::threshold(printed_inside, printed, 200, 255, cv::THRESH_BINARY_INV);
  cv::dilate(printed, printed, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
  ink.setTo(0, printed);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  for (int label = 1; label < count; ++label) {
    if (stats.at<int>(label, cv::CC_STAT_AREA) <= kSpeckPixels) ink.setTo(0, labels == label);
  }
  return ink;
}

namespace {

cv::Rect inside_area(const BoxArea& box) {
  const double edge_x = std::max(box.width * kEdgeShare, kEdgePoints);
  const double edge_y = std::max(box.height * kEdgeShare, kEdgePoints);
  return cv::Rect(static_cast<int>(std::lround((box.x + edge_x) * kPixelsPerPoint)),
                  static_cast<int>(std::lround((box.y + edge_y) * kPixelsPerPoint)),
                  static_cast<int>(std::lround((box.width - 2 * edge_x) * kPixelsPerPoint)),
                  static_cast<int>(std::lround((box.height - 2 * edge_y) * kPixelsPerPoint)));
}

}  // namespace

cv::Mat box_inside(const cv::Mat& page, const BoxArea& box) {
  const cv::Rect area = inside_area(box);
  const cv::Rect on_page = area & cv::Rect(0, 0, page.cols, page.rows);
  if (on_page.empty()) return cv::Mat(1, 1, CV_8U, cv::Scalar(255));
  return page(on_page).clone();
}

std::optional<cv::Mat> written_digit(const cv::Mat& inside, const cv::Mat& ink) {
  if (cv::countNonZero(ink) == 0) return std::nullopt;
  const cv::Rect bounds = cv::boundingRect(ink);
  // The grey of the ink itself, not its threshold, as the training digits are antialiased.
  cv::Mat darkness = 255 - inside(bounds);
  darkness.setTo(0, ink(bounds) == 0);
  const double scale = std::min(static_cast<double>(kDigitHeight) / bounds.height, 18.0 / bounds.width);
  cv::Mat scaled;
  cv::resize(darkness, scaled,
             cv::Size(std::max(1, static_cast<int>(std::lround(bounds.width * scale))),
                      std::max(1, static_cast<int>(std::lround(bounds.height * scale)))),
             0, 0, cv::INTER_AREA);
  const cv::Moments moments = cv::moments(scaled);
  const double centre_x = moments.m00 > 0 ? moments.m10 / moments.m00 : scaled.cols / 2.0;
  const double centre_y = moments.m00 > 0 ? moments.m01 / moments.m00 : scaled.rows / 2.0;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, kDigitCell / 2.0 - centre_x, 0, 1, kDigitCell / 2.0 - centre_y);
  cv::Mat digit;
  cv::warpAffine(scaled, digit, shift, cv::Size(kDigitCell, kDigitCell), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
  return digit;
}

std::vector<BoxReading> read_boxes(const cv::Mat& page, const cv::Mat& printed, const std::vector<BoxArea>& boxes,
                                   const DigitModel& model) {
  std::vector<BoxReading> readings(boxes.size());
  std::vector<cv::Mat> digits;
  std::vector<std::size_t> written;
  for (std::size_t index = 0; index < boxes.size(); ++index) {
    BoxReading& reading = readings[index];
    reading.crop = box_inside(page, boxes[index]);
    cv::Mat printed_inside = box_inside(printed, boxes[index]);
    if (printed_inside.size() != reading.crop.size()) printed_inside = cv::Mat(reading.crop.size(), CV_8U, cv::Scalar(255));
    const cv::Mat ink = written_ink(reading.crop, printed_inside);
    cv::Mat writing(reading.crop.size(), CV_8U, cv::Scalar(255));
    reading.crop.copyTo(writing, ink);
    reading.crop = writing;
    const double share = static_cast<double>(cv::countNonZero(ink)) / static_cast<double>(ink.total());
    reading.blank = std::clamp((kWrittenShare - share) / (kWrittenShare - kEmptyShare), 0.0, 1.0);
    // Faint writing, too light to be read as ink, is no proof of an empty box.
    const cv::Mat faint = written_ink(box_inside(page, boxes[index]), printed_inside, kFaintLevel);
    if (static_cast<double>(cv::countNonZero(faint)) / static_cast<double>(faint.total()) > kEmptyShare) {
      reading.blank = std::min(reading.blank, 0.5);
    }
    if (reading.blank >= 1) continue;
    if (std::optional<cv::Mat> digit = written_digit(reading.crop, ink)) {
      digits.push_back(std::move(*digit));
      written.push_back(index);
    } else {
      reading.digits.fill(0.1);  // a mark too faint to read: any digit
    }
  }
  const std::vector<DigitProbabilities> probabilities = model.probabilities(digits);
  for (std::size_t index = 0; index < written.size(); ++index) {
    BoxReading& reading = readings[written[index]];
    reading.digits = probabilities[index];
    // A digit cut by the box's edge may be another: a 0 cut at its side reads as a 6. Its reading
    // is doubtful whatever the classifier says.
    if (cut_by_edge(reading.crop)) {
      for (double& probability : reading.digits) probability = 0.5 * probability + 0.05;
    }
  }
  return readings;
}

}  // namespace sumforge::scan
