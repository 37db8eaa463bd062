#include "scan/page_marks.h"

#include <dmtx.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include "journal/sheet_code.h"
#include "printout/sheet_marks.h"
#include "scan/scanned_pages.h"

namespace sumforge::scan {
namespace {

constexpr double kPointsPerInch = 72;
constexpr long kMatrixSearchMilliseconds = 1500;
// Letter and A4 paper are 612 and 595 points wide: either is near enough to find the matrix.
constexpr double kPaperWidthGuess = 604;

struct ImageRelease {
  void operator()(DmtxImage* image) const { dmtxImageDestroy(&image); }
};
struct DecodeRelease {
  void operator()(DmtxDecode* decode) const { dmtxDecodeDestroy(&decode); }
};
struct RegionRelease {
  void operator()(DmtxRegion* region) const { dmtxRegionDestroy(&region); }
};
struct MessageRelease {
  void operator()(DmtxMessage* message) const { dmtxMessageDestroy(&message); }
};

// Pixels of the scan to a point of the paper.
double pixels_per_point(const cv::Mat& scan, double paper_width) { return scan.cols / paper_width; }

cv::Rect clipped(const cv::Rect& area, const cv::Mat& scan) { return area & cv::Rect(0, 0, scan.cols, scan.rows); }

// The text of the first matrix found in `area` of the scan.
std::optional<std::string> matrix_text(const cv::Mat& scan, const cv::Rect& area, double scale) {
  cv::Mat pixels = scan(clipped(area, scan)).clone();
  if (pixels.empty()) return std::nullopt;
  std::unique_ptr<DmtxImage, ImageRelease> image(dmtxImageCreate(pixels.data, pixels.cols, pixels.rows, DmtxPack8bppK));
  if (!image) return std::nullopt;
  std::unique_ptr<DmtxDecode, DecodeRelease> decode(dmtxDecodeCreate(image.get(), 1));
  if (!decode) return std::nullopt;
  const int side = static_cast<int>(kMatrixSide * scale);
  dmtxDecodeSetProp(decode.get(), DmtxPropEdgeMin, side / 2);
  dmtxDecodeSetProp(decode.get(), DmtxPropEdgeMax, side * 2);
  DmtxTime timeout = dmtxTimeAdd(dmtxTimeNow(), kMatrixSearchMilliseconds);
  while (true) {
    std::unique_ptr<DmtxRegion, RegionRelease> region(dmtxRegionFindNext(decode.get(), &timeout));
    if (!region) return std::nullopt;
    std::unique_ptr<DmtxMessage, MessageRelease> message(dmtxDecodeMatrixRegion(decode.get(), region.get(), DmtxUndefined));
    if (message) return std::string(reinterpret_cast<const char*>(message->output), message->outputIdx);
  }
}

// Where the matrix stands on a page the right way up, with room for a crooked or shifted scan.
cv::Rect matrix_area(const cv::Mat& scan, double scale) {
  const double half_width = 1.0 * kPointsPerInch * scale;
  const double half_height = 0.8 * kPointsPerInch * scale;
  const double centre_y = scan.rows - (kMatrixAboveFoot + kMatrixSide / 2) * scale;
  return cv::Rect(cv::Point(static_cast<int>(scan.cols / 2.0 - half_width), static_cast<int>(centre_y - half_height)),
                  cv::Point(static_cast<int>(scan.cols / 2.0 + half_width), static_cast<int>(centre_y + half_height)));
}

// The centre of the corner mark nearest `expected` (in pixels), among the filled squares of about
// the mark's size near it.
std::optional<cv::Point2f> corner_mark(const cv::Mat& scan, cv::Point2f expected, double scale) {
  const double reach = 0.7 * kPointsPerInch * scale;
  const cv::Rect area = clipped(cv::Rect(cv::Point(static_cast<int>(expected.x - reach), static_cast<int>(expected.y - reach)),
                                         cv::Point(static_cast<int>(expected.x + reach), static_cast<int>(expected.y + reach))),
                                scan);
  if (area.empty()) return std::nullopt;
  cv::Mat ink;
  cv::threshold(scan(area), ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  const double side = kCornerMarkSide * scale;
  std::optional<cv::Point2f> best;
  double best_distance = 0;
  for (int label = 1; label < count; ++label) {
    const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
    const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
    const int area_pixels = stats.at<int>(label, cv::CC_STAT_AREA);
    const bool mark_sized = width > 0.7 * side && width < 1.4 * side && height > 0.7 * side && height < 1.4 * side;
    if (!mark_sized || area_pixels < 0.75 * width * height) continue;
    const cv::Point2f centre(static_cast<float>(centroids.at<double>(label, 0) + area.x),
                             static_cast<float>(centroids.at<double>(label, 1) + area.y));
    const double distance = std::hypot(centre.x - expected.x, centre.y - expected.y);
    if (!best || distance < best_distance) {
      best = centre;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

std::optional<SheetPage> sheet_page_of(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::string> code = sheet_code_of(text.substr(0, slash));
  const std::string_view number = text.substr(slash + 1);
  int page = 0;
  const auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), page);
  if (!code || failure != std::errc() || end != number.data() + number.size() || page < 1) return std::nullopt;
  return SheetPage{*code, page};
}

PageIdentity identify_page(cv::Mat& scan) {
  const double scale = pixels_per_point(scan, kPaperWidthGuess);
  for (const bool turned : {false, true}) {
    if (turned) cv::rotate(scan, scan, cv::ROTATE_180);
    if (const std::optional<std::string> text = matrix_text(scan, matrix_area(scan, scale), scale)) {
      if (std::optional<SheetPage> sheet = sheet_page_of(*text)) return {std::move(sheet), turned};
    }
  }
  cv::rotate(scan, scan, cv::ROTATE_180);
  return {};
}

std::optional<cv::Mat> registered_page(const cv::Mat& scan, double paper_width, double paper_height) {
  const double scale = pixels_per_point(scan, paper_width);
  const double near = kCornerMarkInset + kCornerMarkSide / 2;
  const std::array<cv::Point2f, 4> on_paper{cv::Point2f(near, near), cv::Point2f(paper_width - near, near),
                                            cv::Point2f(near, paper_height - near),
                                            cv::Point2f(paper_width - near, paper_height - near)};
  std::array<cv::Point2f, 4> found{};
  std::array<cv::Point2f, 4> target{};
  const double out_scale = kScanDpi / kPointsPerInch;
  for (std::size_t corner = 0; corner < on_paper.size(); ++corner) {
    const std::optional<cv::Point2f> mark = corner_mark(scan, on_paper[corner] * scale, scale);
    if (!mark) return std::nullopt;
    found[corner] = *mark;
    target[corner] = on_paper[corner] * out_scale;
  }
  const cv::Mat homography = cv::getPerspectiveTransform(found.data(), target.data());
  cv::Mat page;
  cv::warpPerspective(scan, page, homography,
                      cv::Size(static_cast<int>(std::lround(paper_width * out_scale)),
                               static_cast<int>(std::lround(paper_height * out_scale))),
                      cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
  return page;
}

}  // namespace sumforge::scan
