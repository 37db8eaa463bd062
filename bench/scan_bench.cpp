// Scans marked: made-up scans of the suite's own practice sheets (their answer boxes filled in with
// held-out handwritten digits, JPEG, the usual flaws) read, identified, registered and marked, 30
// pages on one core; and, over more than 3,000 problems, how many were decided without the teacher
// and how many were marked right that were wrong, or wrong that were right.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <random>
#include <string>
#include <vector>

#include "bench/practice_sheets.h"
#include "printout/practice_layout.h"
#include "printout/practice_pages.h"
#include "scan/digit_model.h"
#include "scan/page_marking.h"
#include "scan/page_marks.h"
#include "scan/testing/synthetic_scans.h"
#include "service/marking_sheet.h"

namespace sumforge {
namespace {

using frame::Operation;
using scan::testing::Answering;

struct ScannedPage {
  std::vector<unsigned char> jpeg;
  std::vector<Answering> answering;
  std::vector<scan::ProblemBoxes> problems;
  const cv::Mat* printed = nullptr;
};

struct ScannedSet {
  std::vector<cv::Mat> printed;  // each sheet's one page, as printed
  std::vector<ScannedPage> pages;
};

// `pages` one-page sheets of 20 problems, two and three digits, each with its code, filled in.
ScannedSet scanned_set(int pages) {
  ScannedSet set;
  set.printed.reserve(static_cast<std::size_t>(pages));
  const scan::testing::Handwriting hand(scan::read_digit_samples(SUMFORGE_HANDWRITTEN_DIGITS).held_out);
  std::mt19937 random(34);
  const PracticePageOptions options{.paper = Paper::letter};
  for (int index = 0; index < pages; ++index) {
    const auto seed = static_cast<std::uint32_t>(index * 5);
    practice::DrawnSheet sheet = bench::sheet(400 + index, "Column addition and subtraction",
                                              {bench::section(Operation::add, 10, 99, 10, 99, 8, seed),
                                               bench::section(Operation::add, 100, 499, 100, 499, 6, seed + 1),
                                               bench::section(Operation::subtract, 200, 999, 100, 199, 6, seed + 2)});
    sheet.code = std::string("K7QF") + "23456789ABCDEFGHJKMNPQRSTUVWXYZ"[index % 31] + "23456789ABCDEFGHJKMNPQRSTUVWXYZ"[index / 31 % 31];
    std::string pdf, error;
    if (practice_pdf({sheet}, options, pdf, error) != RenderStatus::written) throw std::runtime_error(error);
    set.printed.push_back(scan::testing::drawn_pages(pdf).front());
    ScannedPage page;
    std::vector<scan::testing::ProblemToFill> to_fill;
    for (const SheetProblem& problem : sheet_problems(sheet, options)) {
      page.problems.push_back(problem.boxes);
      to_fill.push_back({problem.boxes.boxes, problem.boxes.expected});
    }
    scan::testing::FilledScan filled = scan::testing::filled_scan(set.printed.back(), to_fill, hand, random);
    page.jpeg = std::move(filled.jpeg);
    page.answering = std::move(filled.answering);
    set.pages.push_back(std::move(page));
  }
  for (std::size_t index = 0; index < set.pages.size(); ++index) set.pages[index].printed = &set.printed[index];
  return set;
}

// Every problem of the set marked, as a scan is marked from its JPEG's bytes.
std::vector<std::vector<scan::MarkedProblem>> marked(const ScannedSet& set, const scan::DigitModel& model) {
  const PaperSize paper = paper_size(Paper::letter);
  std::vector<std::vector<scan::MarkedProblem>> all;
  for (const ScannedPage& page : set.pages) {
    cv::Mat image = cv::imdecode(page.jpeg, cv::IMREAD_GRAYSCALE);
    if (!scan::identify_page(image).sheet) return {};
    const std::optional<cv::Mat> registered = scan::registered_page(image, paper.width, paper.height);
    if (!registered) return {};
    all.push_back(scan::mark_page(*registered, *page.printed, page.problems, model));
  }
  return all;
}

void mark_thirty_pages(benchmark::State& state) {
  cv::setNumThreads(1);
  const ScannedSet set = scanned_set(30);
  const scan::DigitModel model = scan::DigitModel::load(SUMFORGE_DIGIT_MODEL);
  for (auto _ : state) {
    if (marked(set, model).size() != set.pages.size()) {
      state.SkipWithError("a page was not found");
      break;
    }
  }
}

// One pass over 3,000 problems (150 pages of 20): its figures are counters, not times.
void mark_three_thousand_problems(benchmark::State& state) {
  const ScannedSet set = scanned_set(150);
  const scan::DigitModel model = scan::DigitModel::load(SUMFORGE_DIGIT_MODEL);
  double problems = 0, decided = 0, swapped = 0;
  for (auto _ : state) {
    const auto pages = marked(set, model);
    if (pages.size() != set.pages.size()) {
      state.SkipWithError("a page was not found");
      break;
    }
    for (std::size_t page = 0; page < pages.size(); ++page) {
      for (const scan::MarkedProblem& problem : pages[page]) {
        const bool right = set.pages[page].answering[static_cast<std::size_t>(problem.problem - 1)] == Answering::right;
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
