// Practice sheets to PDF: a class set of 30 sheets of 30 problems (three sections: column
// addition, column subtraction, horizontal multiplication), its keys, and one compact key.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/practice_sheets.h"
#include "printout/practice_pages.h"

namespace sumforge {
namespace {

using frame::Operation;

std::vector<practice::DrawnSheet> class_set() {
  std::vector<practice::DrawnSheet> set;
  for (int index = 0; index < 30; ++index) {
    const auto seed = static_cast<std::uint32_t>(index * 3);
    set.push_back(bench::sheet(
        300 + index, "Column addition and subtraction",
        {bench::section(Operation::add, 100, 999, 100, 999, 10, seed),
         bench::section(Operation::subtract, 200, 999, 100, 899, 10, seed + 1),
         bench::section(Operation::multiply, 2, 12, 2, 12, 10, seed + 2, practice::Layout::horizontal)}));
  }
  return set;
}

void class_set_to_pdf(benchmark::State& state, bool answers) {
  const std::vector<practice::DrawnSheet> set = class_set();
  std::string pdf;
  std::string error;
  for (auto _ : state) {
    if (practice_pdf(set, PracticePageOptions{.answers = answers}, pdf, error) != RenderStatus::written) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["bytes"] = static_cast<double>(pdf.size());
}

void compact_key_to_pdf(benchmark::State& state) {
  const std::vector<practice::DrawnSheet> set = class_set();
  std::string pdf;
  std::string error;
  for (auto _ : state) {
    if (compact_key_pdf(set, Paper::letter, pdf, error) != RenderStatus::written) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(pdf.data());
  }
}

BENCHMARK_CAPTURE(class_set_to_pdf, practice_30_sheets_of_30, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(class_set_to_pdf, practice_30_keys_of_30, true)->Unit(benchmark::kMillisecond);
BENCHMARK(compact_key_to_pdf)->Name("practice_compact_key_of_30_sheets")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sumforge
