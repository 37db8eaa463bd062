// Long use: many complete runs of each worksheet program in one process, through the suite's own
// program table, with random seeds, random valid parameters and random refused entries before
// them. Every printed set is read back and checked; the heap in use must not grow from run to run.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/testing/printed_sheet.h"
#include "frame/testing/set_check.h"
#include "runtime/testing/fake_platform.h"
#include "suite/programs.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes in use (GCC ships no header for its interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#ifndef SUMFORGE_SOAK_RUNS
#define SUMFORGE_SOAK_RUNS 1000
#endif

namespace sumforge {
namespace {

using testing::FakePlatform;
using testing::PrintedProblem;

// The setting SUMFORGE_SOAK_RUNS runs a longer (or shorter) soak by hand.
int runs_per_program() {
  if (const char* runs = std::getenv("SUMFORGE_SOAK_RUNS")) return std::max(10, std::atoi(runs));
  return SUMFORGE_SOAK_RUNS;
}

// Bytes the program has allocated and not freed (AddressSanitizer's own count under it, where
// freed memory waits in quarantine).
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

enum class Family { whole, add_subtract, multiply_divide };

struct Parameters {
  int operation = 1;
  int first_digits = 2;
  int second_digits = 1;
  int decimal_places = 0;
  int count = 3;
};

// How a program lays out its printed set: the lines of the first worksheet page's header and of
// one row of three problems, the blank lines after a continued key page's heading, and the pitch
// codes that close the set.
struct Layout {
  int first_header;
  int row_lines;
  int key_continuation_blanks;
  int closing_codes;
};

Layout layout_of(Family family, int operation) {
  const bool division = operation == 4;
  switch (family) {
    case Family::whole:
      return {division ? 13 : 12, division ? 12 : 11, 2, division ? 2 : 1};
    case Family::add_subtract:
      return {10, 11, 3, 1};
    case Family::multiply_divide:
      return {division ? 13 : 12, division ? 12 : 11, 3, division ? 2 : 1};
  }
  return {};
}

// Types a run's keys: each answer after a few refused ones, with edits and stray keys.
class Typist {
 public:
  Typist(FakePlatform& fake, std::mt19937& random) : fake_(fake), random_(random) {}

  // Keys that the operation choice and the printer prompt both ignore, and polls that find no
  // key, then `key`.
  void stray_keys_then(const std::string& key) {
    static const std::vector<std::string> kStray = {"5", "0", "9", "x", "\r", testing::kF5, testing::kEscape};
    for (int i = pick(0, 3); i > 0; --i) {
      if (pick(0, 3) == 0) {
        fake_.no_key();
      } else {
        const std::string& stray = kStray[static_cast<std::size_t>(pick(0, static_cast<int>(kStray.size()) - 1))];
        fake_.press(stray);
        script_ += stray;
      }
    }
    fake_.press(key);
    script_ += key;
  }

  // A whole-number answer in [low, high] after refused ones.
  void whole_number(int value, int low, int high) {
    std::vector<std::string> refused = {"0", "", "x", "2x", "1.5", "99999", "+"};
    for (int number : {high + 1, low - 1, -pick(1, 9)}) refused.push_back(std::to_string(number));
    refusals(refused);
    answer(std::to_string(value), false);
  }

  // A problem count (a multiple of 3 up to 99, read as a real number) after refused ones.
  void problem_count(int count) {
    const std::vector<std::string> refused = {
        "0", "", "1", "2", std::to_string(3 * pick(1, 32) + pick(1, 2)), "100", "102", "-3", "4.5", "abc", "1e9", "."};
    refusals(refused);
    answer(std::to_string(count), true);
  }

  const std::string& script() const { return script_; }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void type(const std::string& keys) {
    fake_.type(keys);
    script_ += keys;
  }

  void refusals(const std::vector<std::string>& refused) {
    for (int i = pick(0, 2); i > 0; --i) {
      const std::string& entry = refused[static_cast<std::size_t>(pick(0, static_cast<int>(refused.size()) - 1))];
      // Some refusals are edited into shape: typed whole, or wiped with Escape.
      if (pick(0, 4) == 0) {
        type("12" + testing::kEscape + entry + "\r");
      } else {
        type(entry + "\r");
      }
    }
  }

  void answer(const std::string& value, bool real) {
    switch (pick(0, 5)) {
      case 0:
        return type("  " + value + " \r");
      case 1:
        return type("9" + testing::kBackspace + value + "\r");
      case 2:
        return type(value + "7" + testing::kBackspace + "\r");
      case 3:
        return type("55" + testing::kEscape + value + "\r");
      case 4:
        if (real) return type(value + ".0\r");
        [[fallthrough]];
      default:
        return type(value + "\r");
    }
  }

  FakePlatform& fake_;
  std::mt19937& random_;
  std::string script_;
};

std::string describe(Family family, const Parameters& p, long long seed) {
  std::ostringstream text;
  text << (family == Family::whole ? "WHOLE" : "PTADDSUB") << " operation " << p.operation << ", digits "
       << p.first_digits << "/" << p.second_digits << ", " << p.decimal_places << " places, " << p.count
       << " problems, seed " << seed;
  return text.str();
}

// The printed stream as a whole: only CR LF line ends, form feeds and pitch codes, each of
// them a line of its own, and the pages and their lines that the count makes.
void check_pages(const std::vector<std::vector<std::string>>& pages, Family family, const Parameters& p) {
  const Layout layout = layout_of(family, p.operation);
  for (const auto& page : pages) {
    for (const std::string& line : page) {
      if (line == "\x1bM" || line == "\x1bP") continue;
      for (char c : line) {
        auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(byte >= 32 && byte != 127) << "control byte " << int{byte} << " in \"" << line << "\"";
      }
    }
    ASSERT_LE(page.size(), 66u) << "more lines than an 11-inch page holds";
  }
  const int rows = p.count / 3;
  const int worksheet_pages = (rows + 3) / 4;
  const int key_pages = rows / 16 + 1;  // the last holds the closing codes, after the key's rows or alone
  ASSERT_EQ(static_cast<int>(pages.size()), worksheet_pages + key_pages + 1);
  ASSERT_EQ(pages.back(), std::vector<std::string>{""}) << "the closing form feed ends the stream";
  for (int w = 0; w < worksheet_pages; ++w) {
    const int page_rows = std::min(4, rows - 4 * w);
    const int header = w == 0 ? layout.first_header : 9;
    ASSERT_EQ(static_cast<int>(pages[static_cast<std::size_t>(w)].size()), header + page_rows * layout.row_lines)
        << "worksheet page " << w + 1;
  }
  for (int k = 0; k < key_pages; ++k) {
    const int page_rows = std::min(16, rows - 16 * k);
    const int header = k == 0 ? 6 : page_rows > 0 ? 2 + layout.key_continuation_blanks : 1;
    const int codes = k == key_pages - 1 ? layout.closing_codes : 0;
    ASSERT_EQ(static_cast<int>(pages[static_cast<std::size_t>(worksheet_pages + k)].size()),
              header + page_rows * 3 + codes)
        << "key page " << k + 1;
  }
}

// Every problem once on its worksheet page and once on its key page.
void check_placement(const std::map<int, PrintedProblem>& problems, const Parameters& p) {
  const int worksheet_pages = (p.count / 3 + 3) / 4;
  ASSERT_EQ(static_cast<int>(problems.size()), p.count);
  for (const auto& [number, problem] : problems) {
    ASSERT_GE(number, 1);
    ASSERT_LE(number, p.count);
    ASSERT_EQ(problem.worksheet_rows, 1) << "problem " << number;
    ASSERT_EQ(problem.key_rows, 1) << "problem " << number;
    ASSERT_EQ(problem.worksheet_page, (number - 1) / 12) << "problem " << number;
    ASSERT_EQ(problem.key_page, worksheet_pages + (number - 1) / 48) << "problem " << number;
  }
}

// One complete run from the operation choice to the return to MENU.
void soak_run(Family family, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Parameters p;
  p.operation = family == Family::whole ? pick(1, 4) : family == Family::add_subtract ? pick(1, 2) : pick(3, 4);
  p.first_digits = pick(2, 4);
  p.second_digits = pick(1, family == Family::multiply_divide ? p.first_digits - 1 : p.first_digits);
  p.count = 3 * pick(1, 33);
  const long long seed = std::uniform_int_distribution<long long>(-1'000'000'000, 1'000'000'000)(random);

  FakePlatform fake;
  fake.settings["SUMFORGE_SEED"] = std::to_string(seed);
  Typist typist(fake, random);
  typist.stray_keys_then(std::to_string(p.operation));
  typist.whole_number(p.first_digits, 2, 4);
  const int second_high = family == Family::multiply_divide ? p.first_digits - 1 : p.first_digits;
  typist.whole_number(p.second_digits, 1, second_high);
  if (family == Family::add_subtract) {
    const int places_high = p.first_digits >= 3 ? 2 : 3;
    p.decimal_places = pick(1, places_high);
    typist.whole_number(p.decimal_places, 1, places_high);
  }
  typist.problem_count(p.count);
  if (family == Family::multiply_divide) {
    const int places_high = p.operation == 4 ? 2 : 3;
    p.decimal_places = pick(1, places_high);
    typist.whole_number(p.decimal_places, 1, places_high);
  }
  typist.stray_keys_then(" ");

  SCOPED_TRACE(describe(family, p, seed) + ", keys: " + ::testing::PrintToString(typist.script()));
  const std::string first_program = family == Family::whole ? "WHOLE" : "PTADDSUB";
  testing::SuiteRun run = testing::run_program(fake, suite_programs(), first_program);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> started = {first_program, "MENU"};
  if (family == Family::multiply_divide) started.insert(started.begin() + 1, "PTMULDIV");
  ASSERT_EQ(run.started, started);
  ASSERT_FALSE(fake.keys_left()) << "keys left over: a question took a refused entry";
  ASSERT_NE(fake.screen.row_text(23).find("RETURNING TO MAIN MENU..."), std::string::npos);

  testing::PrintedPages printed = testing::split_pages(fake.printed);
  ASSERT_EQ(printed.unended, "") << "every printed line ends with CR LF";
  check_pages(printed.pages, family, p);
  if (::testing::Test::HasFatalFailure()) return;
  const std::map<int, PrintedProblem> problems = testing::read_problems(printed.pages);
  check_placement(problems, p);
  if (::testing::Test::HasFatalFailure()) return;
  testing::check_answers(
      problems, {*frame::numbered_operation(p.operation), p.first_digits, p.second_digits, p.decimal_places, p.count});
}

void soak(Family family, unsigned master_seed) {
  std::mt19937 random(master_seed);
  const int runs = runs_per_program();
  const int settled = runs / 10;  // by then every table built once has been built
  std::size_t heap_when_settled = 0;
  for (int run = 1; run <= runs; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    soak_run(family, random);
    if (::testing::Test::HasFailure()) return;
    if (run == settled) heap_when_settled = heap_in_use();
  }
  const std::size_t heap_at_end = heap_in_use();
  EXPECT_LE(heap_at_end, heap_when_settled + 64 * 1024)
      << "the heap grew by " << heap_at_end - heap_when_settled << " bytes over " << runs - settled << " runs";
}

TEST(Soak, WholeNumberRuns) { soak(Family::whole, 1); }
TEST(Soak, DecimalAdditionAndSubtractionRuns) { soak(Family::add_subtract, 2); }
TEST(Soak, DecimalMultiplicationAndDivisionRunsHandedOverByPtaddsub) { soak(Family::multiply_divide, 3); }

}  // namespace
}  // namespace sumforge
