#include "scan/training_digits.h"

#include <opencv2/imgproc.hpp>

#include "scan/box_reading.h"

namespace sumforge::scan {
namespace {

std::vector<DigitSample> as_scanned(const std::vector<DigitSample>& samples) {
  cv::RNG random(34);  // the same copies at every call
  std::vector<DigitSample> scanned;
  for (const DigitSample& sample : samples) {
    cv::Mat page;
    cv::resize(255 - sample.image, page, cv::Size(), 1.6, 1.6, cv::INTER_LINEAR);
    cv::GaussianBlur(page, page, cv::Size(), random.uniform(0.5, 1.0));
    cv::Mat grain(page.size(), CV_16S);
    random.fill(grain, cv::RNG::NORMAL, 0, 6);
    page.convertTo(page, CV_16S);
    page += grain;
    page.convertTo(page, CV_8U);
    const cv::Mat white(page.size(), CV_8U, cv::Scalar(255));
    if (std::optional<cv::Mat> digit = written_digit(page, written_ink(page, white))) {
      scanned.push_back({std::move(*digit), sample.digit});
    }
  }
  return scanned;
}

}  // namespace

std::vector<DigitSample> training_digits(const std::filesystem::path& handwritten_digits) {
  std::vector<DigitSample> training = read_digit_samples(handwritten_digits).training;
  const std::vector<DigitSample> scanned = as_scanned(training);
  training.insert(training.end(), scanned.begin(), scanned.end());
  return training;
}

}  // namespace sumforge::scan
