// Scans marked: 30 made-up scans of a sheet (JPEG, the usual flaws) read, identified, registered
// and marked on one core; and, over 3,000 problems, how many were decided without the teacher and
// how many were marked right that were wrong, or wrong that were right.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <random>
#include <string>
#include <vector>

#include "scan/digit_model.h"
#include "scan/page_marking.h"
#include "scan/page_marks.h"
#include "scan/testing/sheet_fixture.h"
#include "scan/testing/synthetic_scans.h"

namespace sumforge {
namespace {

using scan::testing::Answering;

struct ScannedSet {
  scan::testing::FixtureSheet sheet;
  std::vector<scan::testing::FilledScan> scans;
  std::vector<std::vector<scan::ProblemBoxes>> problems;  // each scan's
};

ScannedSet scanned_set(int pages) {
  ScannedSet set{scan::testing::fixture_sheet("K7QF3M", 40), {}, {}};
  const scan::testing::Handwriting hand(scan::read_digit_samples(SUMFORGE_HANDWRITTEN_DIGITS).held_out);
  std::mt19937 random(34);
  for (int page = 0; page < pages; ++page) {
    std::vector<scan::ProblemBoxes> problems;
    std::vector<scan::testing::ProblemToFill> to_fill;
    for (std::size_t index = 0; index < set.sheet.problem_boxes.size(); ++index) {
      std::string expected = std::to_string(std::uniform_int_distribution<int>(0, 999)(random));
      expected.insert(0, 3 - expected.size(), ' ');
      problems.push_back({static_cast<int>(index) + 1, set.sheet.problem_boxes[index], expected});
      to_fill.push_back({set.sheet.problem_boxes[index], expected});
    }
    set.scans.push_back(scan::testing::filled_scan(set.sheet.pages[0], to_fill, hand, random));
    set.problems.push_back(std::move(problems));
  }
  return set;
}

// Every problem of the set marked, as a scan is marked from its JPEG's bytes.
std::vector<std::vector<scan::MarkedProblem>> marked(const ScannedSet& set, const scan::DigitModel& model) {
  std::vector<std::vector<scan::MarkedProblem>> all;
  for (std::size_t page = 0; page < set.scans.size(); ++page) {
    cv::Mat image = cv::imdecode(set.scans[page].jpeg, cv::IMREAD_GRAYSCALE);
    if (!scan::identify_page(image).sheet) return {};
    const std::optional<cv::Mat> registered = scan::registered_page(image, set.sheet.width, set.sheet.height);
    if (!registered) return {};
    all.push_back(scan::mark_page(*registered, set.sheet.pages[0], set.problems[page], model));
  }
  return all;
}

void mark_thirty_pages(benchmark::State& state) {
  cv::setNumThreads(1);
  const ScannedSet set = scanned_set(30);
  const scan::DigitModel model = scan::DigitModel::load(SUMFORGE_DIGIT_MODEL);
  for (auto _ : state) {
    if (marked(set, model).size() != set.scans.size()) {
      state.SkipWithError("a page was not found");
      break;
    }
  }
}

// One pass over 3,000 problems (75 pages of 40): its figures are counters, not times.
void mark_three_thousand_problems(benchmark::State& state) {
  const ScannedSet set = scanned_set(75);
  const scan::DigitModel model = scan::DigitModel::load(SUMFORGE_DIGIT_MODEL);
  double problems = 0, decided = 0, swapped = 0;
  for (auto _ : state) {
    const auto pages = marked(set, model);
    if (pages.size() != set.scans.size()) {
      state.SkipWithError("a page was not found");
      break;
    }
    for (std::size_t page = 0; page < pages.size(); ++page) {
      for (const scan::MarkedProblem& problem : pages[page]) {
        const bool right = set.scans[page].answering[static_cast<std::size_t>(problem.problem - 1)] == Answering::right;
        ++problems;
        if (problem.mark.verdict == scan::Verdict::unsure) continue;
        ++decided;
        swapped += (problem.mark.verdict == scan::Verdict::right) != right;
      }
    }
  }
  state.counters["problems"] = problems;
  state.counters["decided_percent"] = problems > 0 ? 100 * decided / problems : 0;
  state.counters["swapped"] = swapped;
}

BENCHMARK(mark_thirty_pages)->Name("scans_30_pages_marked_one_core")->Unit(benchmark::kMillisecond);
BENCHMARK(mark_three_thousand_problems)->Name("scans_3000_problems_marked")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sumforge
