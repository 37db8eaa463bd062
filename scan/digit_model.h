// The classifier of handwritten digits: each digit's image deskewed and described by its histogram
// of oriented gradients (HOG), and one support vector machine a digit (OpenCV's ml module), each
// telling that digit from the others. Their scores, scaled and normalised (softmax), are the
// digit's probabilities. Training is deterministic: the same samples give the same model.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/ml.hpp>

#include <array>
#include <filesystem>
#include <vector>

#include "scan/digit_samples.h"

namespace sumforge::scan {

using DigitProbabilities = std::array<double, 10>;

class DigitModel {
 public:
  // Trains on `samples`; throws std::invalid_argument when a digit has no sample.
  static DigitModel train(const std::vector<DigitSample>& samples);
  // The model saved at `path`; throws std::runtime_error when it is missing or not such a model.
  static DigitModel load(const std::filesystem::path& path);
  void save(const std::filesystem::path& path) const;

  // The probabilities of each digit for each image (kDigitCell square, ink light on black).
  std::vector<DigitProbabilities> probabilities(const std::vector<cv::Mat>& digits) const;
  // The digit most probable for each image.
  std::vector<int> classify(const std::vector<cv::Mat>& digits) const;

 private:
  std::array<cv::Ptr<cv::ml::SVM>, 10> machines_{};
};

// The model's share of the images whose digit it names rightly.
double accuracy(const DigitModel& model, const std::vector<DigitSample>& samples);

}  // namespace sumforge::scan
