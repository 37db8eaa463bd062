// The page renderer on a real printed set: the 99-problem WHOLE multiplication set (9 worksheet
// pages and 3 answer-key pages) from its printer bytes to a PDF, and its first page to a PNG.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "printout/page_renderer.h"
#include "printout/printer_stream.h"
#include "runtime/testing/fake_platform.h"
#include "suite/programs.h"

namespace sumforge {
namespace {

constexpr std::size_t kSetPages = 12;

// The printer bytes of one fixed set; empty when the run failed.
std::string printed_set() {
  testing::FakePlatform fake;
  fake.settings["SUMFORGE_SEED"] = "7";
  fake.type("34\r4\r99\r ");
  const testing::SuiteRun result = testing::run_program(fake, suite_programs(), "WHOLE");
  return result.status == 0 ? fake.printed : std::string();
}

// A fresh folder for the files written, removed with them at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sumforge-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void set_to_pdf(benchmark::State& state) {
  const std::string bytes = printed_set();
  Scratch scratch;
  if (scratch.path().empty() || parse_printer_stream(bytes).pages.size() != kSetPages) {
    state.SkipWithError("no 12-page set to render");
    return;
  }
  const std::filesystem::path pdf = scratch.path() / "set.pdf";
  std::string error;
  for (auto _ : state) {
    if (render_pdf(parse_printer_stream(bytes), Paper::letter, pdf, error) != RenderStatus::written) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}
BENCHMARK(set_to_pdf)->Unit(benchmark::kMillisecond);

void page_to_png(benchmark::State& state) {
  PageModel first_page = parse_printer_stream(printed_set());
  Scratch scratch;
  if (scratch.path().empty() || first_page.pages.size() != kSetPages) {
    state.SkipWithError("no 12-page set to render");
    return;
  }
  first_page.pages.resize(1);
  std::string error;
  for (auto _ : state) {
    if (render_png_pages(first_page, Paper::letter, scratch.path(), error) != RenderStatus::written) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}
BENCHMARK(page_to_png)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sumforge
