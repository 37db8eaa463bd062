// Submissions of answers typed on a screen, marked and journaled as the page does them
// (AnswerDesk::submit, each on a connection of its own to one journal): 200 pupils' sheets one after
// another, then 200 more all at once, each a long division sheet with remainders of four classes.
// Prints one line for each:
//   pupils=1 submissions=200 p50_ms=M p99_ms=M worst_ms=M
//   pupils=200 submissions=200 p50_ms=M p99_ms=M worst_ms=M all_ms=M
// Usage: answers_load SCRATCH_FOLDER
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal.h"
#include "service/answers.h"
#include "service/pupil_sheets.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace sumforge;

constexpr int kClasses = 8;
constexpr int kPupilsAClass = 50;

struct Sheet {
  std::int64_t opening_id = 0;
  std::int64_t set_id = 0;
  TypedAnswers answers;
};

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

void print(int pupils, const std::vector<double>& milliseconds, double all) {
  std::printf("pupils=%d submissions=%zu p50_ms=%.2f p99_ms=%.2f worst_ms=%.2f", pupils, milliseconds.size(),
              percentile(milliseconds, 0.5), percentile(milliseconds, 0.99),
              *std::max_element(milliseconds.begin(), milliseconds.end()));
  if (all > 0) std::printf(" all_ms=%.1f", all);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: answers_load SCRATCH_FOLDER\n");
    return 2;
  }
  const std::string file = (std::filesystem::path(argv[1]) / "journal.sqlite").string();
  const SettingLookup setting = [file](std::string_view name) -> std::optional<std::string> {
    return name == "SUMFORGE_JOURNAL" ? std::optional(file) : std::nullopt;
  };
  AnswerDesk desk(setting, AnswerDesk::Seeing::whole_journal);
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  std::vector<Sheet> sheets;
  {
    Journal journal(file);
    for (int number = 0; number < kClasses; ++number) {
      ClassList list{"Class " + std::to_string(number + 1), {}};
      for (int pupil = 0; pupil < kPupilsAClass; ++pupil) {
        list.pupils.push_back({"Pupil " + std::to_string(number) + "-" + std::to_string(pupil), "1", false, ""});
      }
      journal.add_class(list, false, now);
      PupilSheetOrder order;
      order.class_name = list.name;
      order.tiers = *preset_tiers(&journal, "", "g4-long-division-remainders", list);
      const PupilSheets made = make_pupil_sheets(order, list, &journal);
      const std::vector<std::int64_t> ids = journal_pupil_sheets(journal, order, made, "class.pdf");
      const auto opened = desk.open({.class_name = list.name, .until = now + 3600}, std::nullopt, now);
      const std::int64_t opening_id = std::get<AnswerOpening>(opened).id;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        Sheet sheet{opening_id, ids[i], {}};
        for (const practice::Problem& problem : problems_in_order(made.sheets[i].sheet)) {
          sheet.answers.emplace_back(practice::decimal_text(problem.answer),
                                     problem.remainder ? "R" + practice::decimal_text(*problem.remainder) : "");
        }
        sheets.push_back(std::move(sheet));
      }
    }
  }
  const auto submit = [&](const Sheet& sheet) {
    const Clock::time_point began = Clock::now();
    const auto [kept, view] = desk.submit(sheet.opening_id, sheet.set_id, 1, sheet.answers, now + 60);
    if (kept != SubmissionKept::kept || !view || view->last->correct != view->last->problems) {
      std::fprintf(stderr, "answers_load: set %lld was not kept whole\n", static_cast<long long>(sheet.set_id));
      std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  };
  const std::size_t half = sheets.size() / 2;
  std::vector<double> alone;
  for (std::size_t i = 0; i < half; ++i) alone.push_back(submit(sheets[i]));
  print(1, alone, 0);

  std::vector<double> together(half);
  std::vector<std::thread> pupils;
  const Clock::time_point began = Clock::now();
  for (std::size_t i = 0; i < half; ++i) pupils.emplace_back([&, i] { together[i] = submit(sheets[half + i]); });
  for (std::thread& pupil : pupils) pupil.join();
  print(static_cast<int>(half), together, std::chrono::duration<double, std::milli>(Clock::now() - began).count());
  return 0;
}
