// Class lists and progress charts: a 200-pupil class list's file read, and a class of 30 pupils'
// charts over four weeks drawn to a PDF; and the sheet numbers of the seeds a class set of ten
// copies looks through for fresh ones.
#include <benchmark/benchmark.h>

#include <string>

#include "catalogue/catalogue.h"
#include "frame/engine.h"
#include "journal/class_list.h"
#include "printout/progress_chart.h"

namespace sumforge {
namespace {

void class_list_200(benchmark::State& state) {
  std::string csv = "name,tier,print,notes\r\n";
  for (int number = 1; number <= 200; ++number) {
    csv +=
        "\"Pupil " + std::to_string(number) + ", Zoë\"," + std::to_string(number % 3 + 1) + ",,sits by the window\r\n";
  }
  for (auto _ : state) {
    std::vector<Pupil> pupils = read_class_list(csv);
    benchmark::DoNotOptimize(pupils.data());
  }
}
BENCHMARK(class_list_200)->Unit(benchmark::kMillisecond);

void progress_charts_30(benchmark::State& state) {
  ProgressCharts charts{"Class 4B: correct over the weeks", {}};
  const char* days[] = {"2026-11-30", "2026-12-08", "2026-12-14", "2026-12-22"};
  for (int pupil = 0; pupil < 30; ++pupil) {
    PupilChart chart{"Pupil " + std::to_string(pupil + 1), "tier " + std::to_string(pupil % 3 + 1), {}};
    for (int week = 0; week < 4; ++week) chart.points.push_back({days[week], 10 + (pupil + week * 3) % 15, 24});
    charts.pupils.push_back(chart);
  }
  for (auto _ : state) {
    std::string pdf = progress_charts_pdf(charts, Paper::letter);
    benchmark::DoNotOptimize(pdf.data());
  }
}
BENCHMARK(progress_charts_30)->Unit(benchmark::kMillisecond);

// 256 + 8 x 10 seeds, as fresh_seeds looks through for 10 copies; PTADDSUB's sheet number is its
// 201st draw, WHOLE's its first.
void sheet_numbers_of_336_seeds(benchmark::State& state, const char* program_name) {
  const frame::WorksheetProgram& program = *catalogue::worksheet_program_named(program_name);
  for (auto _ : state) {
    int sum = 0;
    for (std::int64_t seed = 1'000'000; seed < 1'000'336; ++seed) sum += frame::sheet_number_of(program, seed);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK_CAPTURE(sheet_numbers_of_336_seeds, WHOLE, "WHOLE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sheet_numbers_of_336_seeds, PTADDSUB, "PTADDSUB")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sumforge
