// Scans of the suite's own sheets, made up with the held-out handwritten digits: the pages read,
// identified, registered and marked.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "scan/digit_model.h"
#include "scan/page_marking.h"
#include "scan/page_marks.h"
#include "scan/scanned_pages.h"
#include "scan/testing/sheet_fixture.h"
#include "scan/testing/synthetic_scans.h"

namespace sumforge::scan {
namespace {

using testing::Answering;
using testing::FixtureSheet;
using testing::ScanFlaws;

const DigitSamples& samples() {
  static const DigitSamples all = read_digit_samples(SUMFORGE_HANDWRITTEN_DIGITS);
  return all;
}

const DigitModel& model() {
  static const DigitModel loaded = DigitModel::load(SUMFORGE_DIGIT_MODEL);
  return loaded;
}

const FixtureSheet& sheet() {
  static const FixtureSheet fixture = testing::fixture_sheet("K7QF3M", 40);
  return fixture;
}

cv::Mat decoded(const std::vector<unsigned char>& jpeg) { return cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE); }

std::filesystem::path scratch(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("scanned-sheet-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(IdentifyPage, ReadsTheCodeAndPageAndTurnsAPageHeadDown) {
  struct Case {
    const char* name;
    ScanFlaws flaws;
  };
  std::mt19937 random(7);
  ScanFlaws crooked = testing::usual_flaws(random);
  crooked.angle_degrees = 3;
  ScanFlaws head_down = testing::usual_flaws(random);
  head_down.upside_down = true;
  for (const Case& test : {Case{"clean", ScanFlaws{}}, Case{"crooked", crooked}, Case{"head down", head_down}}) {
    cv::Mat page = decoded(testing::scanned(sheet().pages[0], test.flaws, random));
    const PageIdentity identity = identify_page(page);
    ASSERT_TRUE(identity.sheet) << test.name;
    EXPECT_EQ(*identity.sheet, (SheetPage{"K7QF3M", 1})) << test.name;
    EXPECT_EQ(identity.upside_down, test.flaws.upside_down) << test.name;
  }
}

TEST(IdentifyPage, SaysSoOfAPageWithoutACode) {
  const FixtureSheet uncoded = testing::fixture_sheet("", 0);
  std::mt19937 random(3);
  for (cv::Mat page : {uncoded.pages[0].clone(), cv::Mat(2200, 1700, CV_8U, cv::Scalar(255))}) {
    EXPECT_FALSE(identify_page(page).sheet);
  }
}

TEST(SheetPageOf, TakesOnlyACodeAndAPage) {
  EXPECT_EQ(sheet_page_of("k7qf3m/12"), (SheetPage{"K7QF3M", 12}));
  for (const char* text : {"K7QF3M", "K7QF3M/", "K7QF3M/0", "K7QF3M/2x", "K7QF3/2", "K7QF3M/-1", "/2"}) {
    EXPECT_FALSE(sheet_page_of(text)) << text;
  }
}

TEST(RegisteredPage, CarriesACrookedScanOntoThePaper) {
  std::mt19937 random(11);
  ScanFlaws flaws = testing::usual_flaws(random);
  flaws.angle_degrees = -3;
  flaws.shift_x = 6;
  const cv::Mat scan = decoded(testing::scanned(sheet().pages[0], flaws, random));
  const std::optional<cv::Mat> page = registered_page(scan, sheet().width, sheet().height);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), sheet().pages[0].size());
  // The box edges drawn on the sheet stand where they were drawn, within two pixels.
  cv::Mat drawn, found;
  cv::threshold(sheet().pages[0], drawn, 128, 255, cv::THRESH_BINARY_INV);
  cv::threshold(*page, found, 128, 255, cv::THRESH_BINARY_INV);
  cv::dilate(drawn, drawn, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  cv::Mat astray;
  cv::bitwise_and(found, 255 - drawn, astray);
  EXPECT_LT(cv::countNonZero(astray), cv::countNonZero(found) / 50);
}

TEST(RegisteredPage, NeedsAllFourCornerMarks) {
  cv::Mat page = sheet().pages[0].clone();
  cv::rectangle(page, cv::Rect(page.cols - 150, page.rows - 150, 150, 150), cv::Scalar(255), cv::FILLED);
  EXPECT_FALSE(registered_page(page, sheet().width, sheet().height));
}

TEST(ReadScannedPages, ReadsPdfsAndPictures) {
  const std::filesystem::path folder = scratch("files");
  std::mt19937 random(5);
  std::vector<std::vector<unsigned char>> jpegs;
  for (int page = 0; page < 2; ++page) jpegs.push_back(testing::scanned(sheet().pages[0], ScanFlaws{}, random));
  std::ofstream(folder / "scans.pdf", std::ios::binary) << testing::pdf_of_scans(jpegs);
  std::ofstream(folder / "scan.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpegs[0].data()),
                                                              static_cast<std::streamsize>(jpegs[0].size()));
  cv::imwrite((folder / "scan.png").string(), decoded(jpegs[0]));
  cv::imwritemulti((folder / "scans.tiff").string(), std::vector<cv::Mat>{decoded(jpegs[0]), decoded(jpegs[1])});
  const cv::Size size = decoded(jpegs[0]).size();
  for (const auto& [name, pages] : {std::pair{"scans.pdf", 2}, {"scan.jpg", 1}, {"scan.png", 1}, {"scans.tiff", 2}}) {
    const std::vector<ScannedPage> read = read_scanned_pages(folder / name);
    ASSERT_EQ(read.size(), static_cast<std::size_t>(pages)) << name;
    for (std::size_t index = 0; index < read.size(); ++index) {
      EXPECT_EQ(read[index].number, static_cast<int>(index) + 1) << name;
      EXPECT_NEAR(read[index].image.cols, size.width, 2) << name;
      EXPECT_NEAR(read[index].image.rows, size.height, 2) << name;
    }
  }
  std::ofstream(folder / "notes.txt") << "not a scan";
  std::ofstream(folder / "broken.pdf") << "%PDF-1.5 and nothing more";
  for (const char* name : {"notes.txt", "broken.pdf", "missing.png"}) {
    EXPECT_THROW(read_scanned_pages(folder / name), UnreadableScan) << name;
  }
}

// Flawed scans of the sheet filled in every way a pupil answers: no answer marked right that is
// wrong, nor wrong that is right; an empty answer is wrong, read as nothing.
TEST(MarkPage, NeverSwapsRightAndWrong) {
  const testing::Handwriting hand(samples().held_out);
  std::mt19937 random(2027);
  int decided = 0, problems = 0;
  for (int scan = 0; scan < 3; ++scan) {
    std::vector<ProblemBoxes> boxes;
    std::vector<testing::ProblemToFill> to_fill;
    for (std::size_t index = 0; index < sheet().problem_boxes.size(); ++index) {
      std::string expected = std::to_string(std::uniform_int_distribution<int>(0, 999)(random));
      expected.insert(0, 3 - expected.size(), ' ');
      boxes.push_back({static_cast<int>(index) + 1, sheet().problem_boxes[index], expected});
      to_fill.push_back({sheet().problem_boxes[index], expected});
    }
    const testing::FilledScan filled = testing::filled_scan(sheet().pages[0], to_fill, hand, random);
    cv::Mat scanned = decoded(filled.jpeg);
    ASSERT_TRUE(identify_page(scanned).sheet);
    const std::optional<cv::Mat> registered = registered_page(scanned, sheet().width, sheet().height);
    ASSERT_TRUE(registered);
    for (const MarkedProblem& marked : mark_page(*registered, sheet().pages[0], boxes, model())) {
      const Answering how = filled.answering[static_cast<std::size_t>(marked.problem - 1)];
      const Verdict truth = how == Answering::right ? Verdict::right : Verdict::wrong;
      ++problems;
      if (marked.mark.verdict == Verdict::unsure) continue;
      ++decided;
      EXPECT_EQ(marked.mark.verdict, truth) << "scan " << scan << ", problem " << marked.problem << " read " << marked.mark.read;
      if (how == Answering::blank) {
        EXPECT_EQ(marked.mark.read, "");
      }
      EXPECT_EQ(marked.crops.size(), 3U);
    }
  }
  std::cout << decided << " of " << problems << " problems decided\n";
  EXPECT_GE(decided, problems * 6 / 10);
}

}  // namespace
}  // namespace sumforge::scan
