// The handwritten digits the classifier learns from: a sheet of 20 by 20 pixel cells, 50 rows of
// 100, five rows to a digit from 0 to 9 (opencv-doc's digits.png). The split is fixed by column:
// the first 80 of each row are for training, the last 20 are held out, never trained on, for the
// tests and the synthetic scans.
#pragma once

#include <opencv2/core.hpp>

#include <filesystem>
#include <vector>

namespace sumforge::scan {

inline constexpr int kDigitCell = 20;  // pixels a side

struct DigitSample {
  cv::Mat image;  // kDigitCell square, 8 bits, ink light on black
  int digit = 0;
};

struct DigitSamples {
  std::vector<DigitSample> training;
  std::vector<DigitSample> held_out;
};

// The samples of the sheet at `path`; throws std::runtime_error when it cannot be read or is not
// such a sheet.
DigitSamples read_digit_samples(const std::filesystem::path& path);

}  // namespace sumforge::scan
