#include "service/marking_model.h"

#include <opencv2/imgcodecs.hpp>

#include <stdexcept>
#include <system_error>
#include <vector>

#include "scan/box_reading.h"
#include "scan/digit_samples.h"
#include "scan/training_digits.h"

namespace sumforge {
namespace {

constexpr char kModelName[] = "digits-model.yml.gz";

// The installed model, from the program's own folder: bin/ or libexec/sumforge/ beside share/.
std::filesystem::path installed_digit_model() {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) throw std::runtime_error("cannot find the digits' model: " + failure.message());
  for (const std::filesystem::path& share : {self.parent_path() / ".." / "share", self.parent_path() / ".." / ".." / "share"}) {
    const std::filesystem::path model = share / "sumforge" / kModelName;
    if (std::filesystem::is_regular_file(model)) return model;
  }
  throw std::runtime_error("the digits' model is not installed beside " + self.string());
}

}  // namespace

std::filesystem::path school_digit_model(const std::filesystem::path& journal) {
  return journal.parent_path() / (journal.filename().string() + "." + kModelName);
}

scan::DigitModel marking_model(const std::filesystem::path& journal) {
  const std::filesystem::path school = school_digit_model(journal);
  return scan::DigitModel::load(std::filesystem::is_regular_file(school) ? school : installed_digit_model());
}

std::size_t retrain_digit_model(Journal& journal, const std::filesystem::path& handwritten_digits,
                                const std::filesystem::path& school_model) {
  std::vector<scan::DigitSample> samples = scan::training_digits(handwritten_digits);
  std::size_t from_journal = 0;
  for (const WrittenDigit& written : journal.written_digits()) {
    const std::vector<unsigned char> bytes(written.picture.begin(), written.picture.end());
    const cv::Mat picture = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
    if (picture.empty() || written.digit < 0 || written.digit > 9) continue;
    const cv::Mat blank(picture.size(), CV_8U, cv::Scalar(255));
    if (std::optional<cv::Mat> digit = scan::written_digit(picture, scan::written_ink(picture, blank))) {
      samples.push_back({std::move(*digit), written.digit});
      ++from_journal;
    }
  }
  const std::filesystem::path partial = school_model.string() + ".partial.yml.gz";
  scan::DigitModel::train(samples).save(partial);
  // Learnt from the pupils' handwriting: the journal's owner's alone, as the journal is.
  std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::rename(partial, school_model);
  return from_journal;
}

}  // namespace sumforge
