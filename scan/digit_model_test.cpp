#include "scan/digit_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <numeric>

namespace sumforge::scan {
namespace {

const DigitSamples& samples() {
  static const DigitSamples all = read_digit_samples(SUMFORGE_HANDWRITTEN_DIGITS);
  return all;
}

const DigitModel& built_model() {
  static const DigitModel model = DigitModel::load(SUMFORGE_DIGIT_MODEL);
  return model;
}

TEST(DigitSamples, SplitsEachDigitIntoTrainingAndHeldOutAlike) {
  ASSERT_EQ(samples().training.size(), 4000U);
  ASSERT_EQ(samples().held_out.size(), 1000U);
  std::array<int, 10> held_out{};
  for (const DigitSample& sample : samples().held_out) ++held_out[sample.digit];
  for (int count : held_out) EXPECT_EQ(count, 100);
}

TEST(DigitModel, ReadsTheHeldOutDigits) {
  const double share = accuracy(built_model(), samples().held_out);
  std::cout << "accuracy on the 1000 held-out digits: " << share * 100 << " %\n";
  EXPECT_GE(share, 0.97);
}

TEST(DigitModel, ProbabilitiesSumToOne) {
  const std::vector<DigitProbabilities> all = built_model().probabilities({samples().held_out[0].image, cv::Mat::zeros(20, 20, CV_8U)});
  for (const DigitProbabilities& probability : all) {
    EXPECT_NEAR(std::accumulate(probability.begin(), probability.end(), 0.0), 1.0, 1e-9);
  }
}

TEST(DigitModel, TrainingIsDeterministic) {
  std::vector<DigitSample> few;
  for (std::size_t index = 0; index < samples().training.size(); index += 20) few.push_back(samples().training[index]);
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "digit-model-test";
  std::filesystem::create_directories(folder);
  DigitModel::train(few).save(folder / "first.yml");
  DigitModel::train(few).save(folder / "second.yml");
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  EXPECT_EQ(read(folder / "first.yml"), read(folder / "second.yml"));
  EXPECT_NE(read(folder / "first.yml"), "");
}

TEST(DigitModel, RefusesAFileThatIsNotAModel) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "digit-model-refused";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "other.yml") << "%YAML:1.0\n---\nanswer: 42\n";
  std::ofstream(folder / "garbage.yml") << "\x01\x02 not a model {{{";
  for (const std::filesystem::path& path : {folder / "missing.yml", folder / "other.yml", folder / "garbage.yml"}) {
    EXPECT_THROW(DigitModel::load(path), std::runtime_error) << path;
  }
}

}  // namespace
}  // namespace sumforge::scan
