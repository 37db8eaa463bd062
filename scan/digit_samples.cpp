#include "scan/digit_samples.h"

#include <opencv2/imgcodecs.hpp>

#include <stdexcept>

namespace sumforge::scan {
namespace {

constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr int kRowsPerDigit = 5;
constexpr int kTrainingColumns = 80;

}  // namespace

DigitSamples read_digit_samples(const std::filesystem::path& path) {
  const cv::Mat sheet = cv::imread(path.string(), cv::IMREAD_GRAYSCALE);
  if (sheet.empty()) throw std::runtime_error("cannot read the digits at " + path.string());
  if (sheet.cols != kColumns * kDigitCell || sheet.rows != kRows * kDigitCell) {
    throw std::runtime_error(path.string() + " is not a sheet of 50 by 100 digits");
  }
  DigitSamples samples;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      DigitSample sample{sheet(cv::Rect(column * kDigitCell, row * kDigitCell, kDigitCell, kDigitCell)).clone(),
                         row / kRowsPerDigit};
      (column < kTrainingColumns ? samples.training : samples.held_out).push_back(std::move(sample));
    }
  }
  return samples;
}

}  // namespace sumforge::scan
