// Trains the digits' model when the suite is built: train_digits DIGITS.PNG MODEL, from the
// training part of the digits (the held-out part is left for the tests). Each training digit is
// learnt twice: as it is, and as a scan of it is read (enlarged to a box's size, blurred, grainy,
// its ink found and scaled back as read_boxes does), so that the model knows digits as they come
// off the page.
#include <opencv2/imgproc.hpp>

#include <exception>
#include <iostream>

#include "scan/box_reading.h"
#include "scan/digit_model.h"
#include "scan/digit_samples.h"

namespace {

using namespace sumforge::scan;

std::vector<DigitSample> as_scanned(const std::vector<DigitSample>& samples) {
  cv::RNG random(34);  // the same copies at every build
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

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: train_digits DIGITS.PNG MODEL\n";
    return 2;
  }
  try {
    std::vector<DigitSample> training = read_digit_samples(argv[1]).training;
    const std::vector<DigitSample> scanned = as_scanned(training);
    training.insert(training.end(), scanned.begin(), scanned.end());
    DigitModel::train(training).save(argv[2]);
  } catch (const std::exception& failure) {
    std::cerr << "train_digits: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
