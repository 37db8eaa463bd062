// The sample pages of docs/: `practice_samples KIND > FILE.pdf`, for KIND one of vertical, large,
// horizontal, division-grid, multiplication-grid, key, compact-key, drill, drill-large,
// drill-bonds; then pdftoppm makes the PNGs.
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/practice_sheets.h"
#include "practice/draw.h"
#include "printout/practice_pages.h"

namespace sumforge {
namespace {

using frame::Operation;
using practice::Layout;

practice::DrawnSection instructed(practice::DrawnSection drawn, std::string instruction) {
  drawn.instruction = std::move(instruction);
  return drawn;
}

practice::DrawnSection decimals() {
  practice::DrawnSection drawn = bench::section(Operation::add, 100, 999, 10, 99, 5, 11);
  drawn.instruction = "Add the decimals. Line up the points.";
  drawn.problems = {bench::worked(Operation::add, {47424, 2}, {1385, 2}), bench::worked(Operation::add, {625, 1}, {148, 1}),
                    bench::worked(Operation::subtract, {9050, 2}, {2775, 2}),
                    bench::worked(Operation::add, {3075, 2}, {925, 2}),
                    bench::worked(Operation::subtract, {8004, 1}, {1257, 1})};
  return drawn;
}

practice::DrawnSection remainders(int count, bool squared) {
  practice::DrawnSection drawn{.instruction = "Divide. Write the remainder after R.",
                               .layout = Layout::vertical,
                               .squared_paper = squared,
                               .problems = {}};
  const long dividends[] = {262, 1748, 935, 4127, 586, 2093, 749, 3315, 871, 6524, 458, 1109};
  const long divisors[] = {6, 7, 8, 6, 7, 8, 6, 9, 7, 8, 5, 4};
  for (int index = 0; index < count; ++index) {
    drawn.problems.push_back(
        bench::worked(Operation::divide, bench::whole(dividends[index]), bench::whole(divisors[index]), true));
  }
  return drawn;
}

bool sample(std::string_view kind, std::string& pdf, std::string& error) {
  PracticePageOptions options;
  if (kind == "vertical" || kind == "key") {
    options.answers = kind == "key";
    const practice::DrawnSheet drawn = bench::sheet(
        235, "Column addition and subtraction",
        {instructed(bench::section(Operation::add, 100, 999, 100, 999, 15, 1), "Add. Carry when you need to."),
         instructed(bench::section(Operation::subtract, 200, 999, 100, 899, 10, 2), "Subtract."), decimals()});
    return practice_pdf({drawn}, options, pdf, error) == RenderStatus::written;
  }
  if (kind == "large") {
    options.pupil_name = "Sam Lee";
    const practice::DrawnSheet drawn = bench::sheet(
        236, "Column addition",
        {instructed(bench::section(Operation::add, 100, 999, 100, 999, 12, 3), "Add. Carry when you need to.")},
        practice::PrintSize::large);
    return practice_pdf({drawn}, options, pdf, error) == RenderStatus::written;
  }
  if (kind == "horizontal") {
    options.score_fields = true;
    const practice::DrawnSheet drawn = bench::sheet(
        237, "Mixed review",
        {instructed(bench::section(Operation::add, 100, 999, 100, 999, 9, 4, Layout::horizontal), "Add."),
         instructed(bench::section(Operation::multiply, 2, 12, 2, 12, 12, 5, Layout::horizontal), "Multiply."),
         instructed(bench::section(Operation::divide, 12, 96, 6, 8, 9, 6, Layout::horizontal), "Divide.")});
    return practice_pdf({drawn}, options, pdf, error) == RenderStatus::written;
  }
  if (kind == "division-grid") {
    options.answers = false;
    const practice::DrawnSheet drawn = bench::sheet(238, "Long division", {remainders(12, true)});
    return practice_pdf({drawn}, options, pdf, error) == RenderStatus::written;
  }
  if (kind == "multiplication-grid") {
    practice::DrawnSection drawn = bench::section(Operation::multiply, 100, 999, 12, 99, 9, 7);
    drawn.instruction = "Multiply. Write each partial product on its own row.";
    drawn.squared_paper = true;
    return practice_pdf({bench::sheet(239, "Long multiplication", {drawn})}, options, pdf, error) ==
           RenderStatus::written;
  }
  if (kind == "compact-key") {
    std::vector<practice::DrawnSheet> set;
    for (int index = 0; index < 8; ++index) {
      set.push_back(bench::sheet(
          240 + index, "Column addition",
          {bench::section(Operation::add, 100, 999, 100, 999, 20, 20 + static_cast<std::uint32_t>(index)),
           remainders(6, false)}));
    }
    return compact_key_pdf(set, Paper::letter, pdf, error) == RenderStatus::written;
  }
  if (kind == "drill" || kind == "drill-large" || kind == "drill-bonds") {
    practice::Description description;
    description.kind = practice::SheetKind::drill;
    practice::Drill& drill = description.drill;
    if (kind != "drill-bonds") {
      description.title = "Times tables: facts to 12";
      if (kind == "drill-large") description.size = practice::PrintSize::large;
      drill.high = 12;
      drill.problems = 100;
      drill.order = practice::DrillOrder::cycle;
      drill.instruction = "Write each answer. Work down the columns.";
    } else {
      description.title = "Number bonds to 10 and 20";
      drill.pool = practice::FactPool::bonds;
      drill.tables = {10, 20};
      drill.high = 20;
      drill.problems = 30;
      drill.instruction = "Write the missing number.";
    }
    practice::DrawnSheet drawn = practice::draw_class_set(description, 24, 1).front();
    drawn.heading = "Maple Street Primary School";
    options.pupil_name = "Sam Lee";
    return practice_pdf({drawn}, options, pdf, error) == RenderStatus::written;
  }
  error = "unknown sample " + std::string(kind);
  return false;
}

}  // namespace
}  // namespace sumforge

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: practice_samples KIND > FILE.pdf\n", stderr);
    return 2;
  }
  std::string pdf;
  std::string error;
  if (!sumforge::sample(argv[1], pdf, error)) {
    std::fprintf(stderr, "practice_samples: %s\n", error.c_str());
    return 1;
  }
  return std::fwrite(pdf.data(), 1, pdf.size(), stdout) == pdf.size() ? 0 : 1;
}
