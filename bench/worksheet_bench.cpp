// A whole worksheet run of each program and operation, in-process on the in-memory machine, whose
// pauses cost nothing: the screens, the parameter questions, generation, the number formats and
// every printed byte of a 99-problem set at the largest digit counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "runtime/testing/fake_platform.h"
#include "suite/programs.h"

namespace sumforge {
namespace {

struct WorksheetRun {
  const char* program;
  std::string keys;  // from the operation choice to the space bar of the printer prompt
};

// The seeds cycle so that the figure is an average over many sets, not one lucky draw.
constexpr int kSeedCycle = 100;

void run_worksheet(benchmark::State& state, const WorksheetRun& run) {
  std::int64_t printed_bytes = 0;
  int seed = 0;
  for (auto _ : state) {
    testing::FakePlatform fake;
    fake.settings["SUMFORGE_SEED"] = std::to_string(seed);
    seed = (seed + 1) % kSeedCycle;
    fake.type(run.keys);
    const testing::SuiteRun result = testing::run_program(fake, suite_programs(), run.program);
    if (result.status != 0 || result.stopped_at != "MENU") {
      state.SkipWithError((run.program + (": " + result.errors)).c_str());
      break;
    }
    printed_bytes += static_cast<std::int64_t>(fake.printed.size());
    benchmark::DoNotOptimize(fake.printed.data());
  }
  state.SetBytesProcessed(printed_bytes);
}

// WHOLE: 4 and 4 digits; PTADDSUB: 4 and 4 digits, 2 places (the bound for 4 digits); PTMULDIV,
// handed the operation by PTADDSUB: 4 and 3 digits, 3 places to multiply, 2 to divide.
BENCHMARK_CAPTURE(run_worksheet, whole_add, WorksheetRun{"WHOLE", "14\r4\r99\r "})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, whole_subtract, WorksheetRun{"WHOLE", "24\r4\r99\r "})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, whole_multiply, WorksheetRun{"WHOLE", "34\r4\r99\r "})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, whole_divide, WorksheetRun{"WHOLE", "44\r4\r99\r "})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, ptaddsub_add, WorksheetRun{"PTADDSUB", "14\r4\r2\r99\r "})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, ptaddsub_subtract, WorksheetRun{"PTADDSUB", "24\r4\r2\r99\r "})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, ptmuldiv_multiply, WorksheetRun{"PTADDSUB", "34\r3\r99\r3\r "})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_worksheet, ptmuldiv_divide, WorksheetRun{"PTADDSUB", "44\r3\r99\r2\r "})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sumforge
