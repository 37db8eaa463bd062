#include "scan/digit_model.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sumforge::scan {
namespace {

// How sharply the machines' scores become probabilities: the scale of least log-loss on a quarter
// of the training digits, for machines trained on the other three quarters.
constexpr double kScoreScale = 3;

cv::Mat deskewed(const cv::Mat& digit) {
  const cv::Moments moments = cv::moments(digit);
  if (std::abs(moments.mu02) < 1e-2) return digit.clone();
  const double skew = moments.mu11 / moments.mu02;
  const cv::Mat shear = (cv::Mat_<double>(2, 3) << 1, skew, -0.5 * kDigitCell * skew, 0, 1, 0);
  cv::Mat straight;
  cv::warpAffine(digit, straight, shear, digit.size(), cv::WARP_INVERSE_MAP | cv::INTER_LINEAR);
  return straight;
}

const cv::HOGDescriptor& descriptor() {
  static const cv::HOGDescriptor hog(cv::Size(kDigitCell, kDigitCell), cv::Size(10, 10), cv::Size(5, 5), cv::Size(10, 10), 9,
                                     1, -1, cv::HOGDescriptor::L2Hys, 0.2, false, cv::HOGDescriptor::DEFAULT_NLEVELS, true);
  return hog;
}

// One row of features an image.
cv::Mat features(const std::vector<cv::Mat>& digits) {
  cv::Mat rows(static_cast<int>(digits.size()), static_cast<int>(descriptor().getDescriptorSize()), CV_32F);
  std::vector<float> values;
  for (std::size_t index = 0; index < digits.size(); ++index) {
    descriptor().compute(deskewed(digits[index]), values);
    std::copy(values.begin(), values.end(), rows.ptr<float>(static_cast<int>(index)));
  }
  return rows;
}

std::string node_name(int digit) { return "digit" + std::to_string(digit); }

}  // namespace

DigitModel DigitModel::train(const std::vector<DigitSample>& samples) {
  std::vector<cv::Mat> images;
  for (const DigitSample& sample : samples) images.push_back(sample.image);
  const cv::Mat rows = features(images);
  DigitModel model;
  for (int digit = 0; digit < 10; ++digit) {
    cv::Mat responses(rows.rows, 1, CV_32S);
    int found = 0;
    for (std::size_t index = 0; index < samples.size(); ++index) {
      const bool is_digit = samples[index].digit == digit;
      responses.at<int>(static_cast<int>(index)) = is_digit ? 1 : -1;
      found += is_digit;
    }
    if (found == 0) throw std::invalid_argument("no sample of the digit " + std::to_string(digit));
    cv::Ptr<cv::ml::SVM> machine = cv::ml::SVM::create();
    machine->setType(cv::ml::SVM::C_SVC);
    machine->setKernel(cv::ml::SVM::RBF);
    machine->setC(12.5);
    machine->setGamma(0.5);
    machine->setTermCriteria(cv::TermCriteria(cv::TermCriteria::MAX_ITER + cv::TermCriteria::EPS, 1000, 1e-6));
    machine->train(rows, cv::ml::ROW_SAMPLE, responses);
    model.machines_[digit] = machine;
  }
  return model;
}

DigitModel DigitModel::load(const std::filesystem::path& path) {
  cv::FileStorage storage;
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("cannot read the digits' model at " + path.string());
  try {
    storage.open(path.string(), cv::FileStorage::READ);
  } catch (const cv::Exception&) {
  }
  if (!storage.isOpened()) throw std::runtime_error("cannot read the digits' model at " + path.string());
  DigitModel model;
  for (int digit = 0; digit < 10; ++digit) {
    const cv::FileNode node = storage[node_name(digit)];
    if (node.empty()) throw std::runtime_error(path.string() + " is not a model of the digits");
    cv::Ptr<cv::ml::SVM> machine = cv::ml::SVM::create();
    machine->read(node);
    if (!machine->isTrained()) throw std::runtime_error(path.string() + " is not a model of the digits");
    model.machines_[digit] = machine;
  }
  return model;
}

void DigitModel::save(const std::filesystem::path& path) const {
  cv::FileStorage storage(path.string(), cv::FileStorage::WRITE);
  for (int digit = 0; digit < 10; ++digit) {
    storage << node_name(digit) << "{";
    machines_[digit]->write(storage);
    storage << "}";
  }
}

std::vector<DigitProbabilities> DigitModel::probabilities(const std::vector<cv::Mat>& digits) const {
  std::vector<DigitProbabilities> result(digits.size());
  if (digits.empty()) return result;
  const cv::Mat rows = features(digits);
  std::array<cv::Mat, 10> scores;
  for (int digit = 0; digit < 10; ++digit) {
    machines_[digit]->predict(rows, scores[digit], cv::ml::StatModel::RAW_OUTPUT);
  }
  for (std::size_t index = 0; index < digits.size(); ++index) {
    DigitProbabilities& probability = result[index];
    // The machines' raw score is below 0 on the side of the label 1, the digit's own.
    for (int digit = 0; digit < 10; ++digit) {
      probability[digit] = -kScoreScale * scores[digit].at<float>(static_cast<int>(index));
    }
    const double highest = *std::max_element(probability.begin(), probability.end());
    double sum = 0;
    for (double& value : probability) sum += value = std::exp(value - highest);
    for (double& value : probability) value /= sum;
  }
  return result;
}

std::vector<int> DigitModel::classify(const std::vector<cv::Mat>& digits) const {
  std::vector<int> result;
  for (const DigitProbabilities& probability : probabilities(digits)) {
    result.push_back(static_cast<int>(std::max_element(probability.begin(), probability.end()) - probability.begin()));
  }
  return result;
}

double accuracy(const DigitModel& model, const std::vector<DigitSample>& samples) {
  if (samples.empty()) return 0;
  std::vector<cv::Mat> images;
  for (const DigitSample& sample : samples) images.push_back(sample.image);
  const std::vector<int> digits = model.classify(images);
  int right = 0;
  for (std::size_t index = 0; index < samples.size(); ++index) right += digits[index] == samples[index].digit;
  return static_cast<double>(right) / static_cast<double>(samples.size());
}

}  // namespace sumforge::scan
