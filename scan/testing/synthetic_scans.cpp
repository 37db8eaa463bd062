#include "scan/testing/synthetic_scans.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "scan/scanned_pages.h"

namespace sumforge::scan::testing {
namespace {

constexpr double kPixelsPerPoint = kScanDpi / 72;
constexpr double kFlatbedMargin = 12;  // points of the scanner's bed taken in around the paper

double uniform(std::mt19937& random, double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string pupil_writes(const std::string& expected, Answering answering, std::mt19937& random) {
  const auto other_digit = [&random](char digit) {
    return static_cast<char>('0' + ((digit - '0') + std::uniform_int_distribution<int>(1, 9)(random)) % 10);
  };
  std::string written = expected;
  switch (answering) {
    case Answering::right: break;
    case Answering::blank: written.assign(expected.size(), ' '); break;
    case Answering::wrong: {
      const std::size_t first = written.find_first_not_of(' ');
      if (first == std::string::npos) break;
      const std::size_t index = std::uniform_int_distribution<std::size_t>(first, written.size() - 1)(random);
      written[index] = other_digit(written[index]);
      break;
    }
    case Answering::digit_too_many: {
      const std::size_t empty = written.find_last_of(' ');
      if (empty == std::string::npos) {
        written[0] = other_digit(written[0]);
      } else {
        written[empty] = static_cast<char>('1' + std::uniform_int_distribution<int>(0, 8)(random));
      }
      break;
    }
  }
  return written;
}

std::vector<Writing> writing_in(const std::vector<BoxArea>& boxes, const std::string& written) {
  std::vector<Writing> writing;
  for (std::size_t index = 0; index < boxes.size() && index < written.size(); ++index) {
    if (written[index] != ' ') writing.push_back({boxes[index], written[index]});
  }
  return writing;
}

ScanFlaws usual_flaws(std::mt19937& random) {
  return ScanFlaws{.angle_degrees = uniform(random, -3, 3),
                   .shift_x = uniform(random, -6, 6),
                   .shift_y = uniform(random, -6, 6),
                   .blur = uniform(random, 0.5, 1.0),
                   .noise = uniform(random, 4, 10),
                   .jpeg_quality = 60,
                   .upside_down = false};
}

Handwriting::Handwriting(const std::vector<DigitSample>& samples) : by_digit_(10) {
  for (const DigitSample& sample : samples) by_digit_.at(static_cast<std::size_t>(sample.digit)).push_back(sample.image);
  for (const auto& digits : by_digit_) {
    if (digits.empty()) throw std::invalid_argument("handwriting needs a sample of every digit");
  }
}

const cv::Mat& Handwriting::sample(int digit, std::mt19937& random) const {
  const auto& digits = by_digit_.at(static_cast<std::size_t>(digit));
  return digits[std::uniform_int_distribution<std::size_t>(0, digits.size() - 1)(random)];
}

std::vector<cv::Mat> drawn_pages(const std::string& pdf) {
  std::vector<cv::Mat> pages;
  for (ScannedPage& page : pdf_pages_drawn(pdf)) pages.push_back(std::move(page.image));
  return pages;
}

void write_in_boxes(cv::Mat& page, const std::vector<Writing>& writing, const Handwriting& hand, std::mt19937& random) {
  for (const Writing& write : writing) {
    const cv::Mat& digit = hand.sample(write.digit - '0', random);
    // A child's digit is from a half to three quarters of the box high, and fits its width.
    const cv::Rect ink = cv::boundingRect(digit > 40);
    const double height = write.box.height * kPixelsPerPoint * uniform(random, 0.5, 0.75);
    const double scale = std::min(height / std::max(ink.height, 1), write.box.width * kPixelsPerPoint * 0.7 / std::max(ink.width, 1));
    cv::Mat sized;
    cv::resize(digit, sized, cv::Size(), scale, scale, cv::INTER_LINEAR);
    // The ink, not its cell, centred in the box, give or take a little.
    const double ink_left = ink.x * scale, ink_top = ink.y * scale;
    const double room_x = write.box.width * kPixelsPerPoint - ink.width * scale;
    const double room_y = write.box.height * kPixelsPerPoint - ink.height * scale;
    const int left =
        static_cast<int>(write.box.x * kPixelsPerPoint - ink_left + room_x / 2 + uniform(random, -0.1, 0.1) * room_x);
    const int top =
        static_cast<int>(write.box.y * kPixelsPerPoint - ink_top + room_y / 2 + uniform(random, -0.15, 0.15) * room_y);
    const cv::Rect area = cv::Rect(left, top, sized.cols, sized.rows) & cv::Rect(0, 0, page.cols, page.rows);
    if (area.empty()) continue;
    cv::Mat region = page(area);
    const cv::Mat dark = 255 - sized(cv::Rect(area.x - left, area.y - top, area.width, area.height));
    cv::min(region, dark, region);
  }
}

std::vector<unsigned char> scanned(const cv::Mat& page, const ScanFlaws& flaws, std::mt19937& random) {
  const int margin = static_cast<int>(kFlatbedMargin * kPixelsPerPoint);
  cv::Mat bed;
  cv::copyMakeBorder(page, bed, margin, margin, margin, margin, cv::BORDER_CONSTANT, cv::Scalar(250));
  cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(bed.cols / 2.0F, bed.rows / 2.0F), flaws.angle_degrees, 1.0);
  turn.at<double>(0, 2) += flaws.shift_x * kPixelsPerPoint;
  turn.at<double>(1, 2) += flaws.shift_y * kPixelsPerPoint;
  cv::Mat scan;
  cv::warpAffine(bed, scan, turn, bed.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(250));
  if (flaws.upside_down) cv::rotate(scan, scan, cv::ROTATE_180);
  if (flaws.blur > 0) cv::GaussianBlur(scan, scan, cv::Size(), flaws.blur);
  if (flaws.noise > 0) {
    cv::Mat grain(scan.size(), CV_16S);
    cv::theRNG().state = random();
    cv::randn(grain, 0, flaws.noise);
    cv::Mat grey;
    scan.convertTo(grey, CV_16S);
    grey += grain;
    grey.convertTo(scan, CV_8U);
  }
  std::vector<unsigned char> jpeg;
  cv::imencode(".jpg", scan, jpeg, {cv::IMWRITE_JPEG_QUALITY, flaws.jpeg_quality});
  return jpeg;
}

FilledScan filled_scan(const cv::Mat& page, const std::vector<ProblemToFill>& problems, const Handwriting& hand,
                       std::mt19937& random) {
  cv::Mat filled = page.clone();
  FilledScan scan;
  for (std::size_t index = 0; index < problems.size(); ++index) {
    const auto answering = static_cast<Answering>(index % 4);
    write_in_boxes(filled, writing_in(problems[index].boxes, pupil_writes(problems[index].expected, answering, random)), hand,
                   random);
    scan.answering.push_back(answering);
  }
  scan.jpeg = scanned(filled, usual_flaws(random), random);
  return scan;
}

std::string pdf_of_scans(const std::vector<std::vector<unsigned char>>& jpegs) {
  std::string pdf;
  cairo_surface_t* document = cairo_pdf_surface_create_for_stream(append, &pdf, 612, 792);
  cairo_t* context = cairo_create(document);
  for (const std::vector<unsigned char>& jpeg : jpegs) {
    const cv::Mat picture = cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE);
    cairo_pdf_surface_set_size(document, picture.cols / kPixelsPerPoint, picture.rows / kPixelsPerPoint);
    // The picture's own pixels for the drawing; the JPEG's bytes go into the PDF as they are.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.cols, picture.rows);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < picture.rows; ++row) {
      auto* pixels = reinterpret_cast<std::uint32_t*>(data + row * stride);
      for (int column = 0; column < picture.cols; ++column) {
        const std::uint32_t grey = picture.at<unsigned char>(row, column);
        pixels[column] = grey << 16 | grey << 8 | grey;
      }
    }
    cairo_surface_mark_dirty(image);
    auto* copy = new std::vector<unsigned char>(jpeg);
    cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, copy->data(), copy->size(),
                                [](void* bytes) { delete static_cast<std::vector<unsigned char>*>(bytes); }, copy);
    cairo_save(context);
    cairo_scale(context, 1 / kPixelsPerPoint, 1 / kPixelsPerPoint);
    cairo_set_source_surface(context, image, 0, 0);
    cairo_paint(context);
    cairo_restore(context);
    cairo_surface_destroy(image);
    cairo_show_page(context);
  }
  cairo_destroy(context);
  cairo_surface_finish(document);
  cairo_surface_destroy(document);
  return pdf;
}

}  // namespace sumforge::scan::testing
