// `sumforge answers`: a class's sheets opened, listed, closed and their marks released, on a
// scratch journal; what it refuses, with exit status 2.
#include <gtest/gtest.h>

#include <map>

#include "command/testing/command_run.h"
#include "journal/journal.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class AnswersCommand : public testing::Test {
 protected:
  void SetUp() override {
    settings_["SUMFORGE_JOURNAL"] = (scratch_.path() / "journal.sqlite").string();
    write_file(scratch_.path() / "4b.csv", "name,tier,print,notes\nAda,1,,\nBen,1,,\n");
    ASSERT_EQ(run({"class", "add", "4B", (scratch_.path() / "4b.csv").string()}).status, 0);
    const CommandRun made = run({"make", "--class", "4B", "--preset", "drill-bonds-to-5", "-o",
                                 (scratch_.path() / "4b.pdf").string()});
    ASSERT_EQ(made.status, 0) << made.errors;
  }
  CommandRun run(const std::vector<std::string>& arguments) { return run_command(arguments, settings_); }

  ScratchDirectory scratch_;
  std::map<std::string, std::string> settings_;
};

TEST_F(AnswersCommand, OpensListsReleasesAndClosesAClassesSheets) {
  const CommandRun opened = run({"answers", "open", "--class", "4b", "--show-marks", "later"});
  ASSERT_EQ(opened.status, 0) << opened.errors;
  EXPECT_TRUE(holds(opened.out, "2 sheets open for answers until")) << opened.out;
  EXPECT_TRUE(holds(run({"answers", "list"}).out, "4B: until 00:00, 0 of 2 submitted, marks held back"));
  EXPECT_EQ(run({"answers", "release", "--class", "4B"}).status, 0);
  EXPECT_EQ(run({"answers", "release", "--class", "4B"}).status, 2) << "released already";
  EXPECT_TRUE(holds(run({"answers", "list"}).out, "marks shown"));
  EXPECT_EQ(run({"answers", "close", "--class", "4B"}).status, 0);
  EXPECT_EQ(run({"answers", "close", "--class", "4B"}).status, 2);
  EXPECT_TRUE(holds(run({"answers", "list"}).out, "No sheets are open"));
  // The set made together opens as one.
  const CommandRun set = run({"answers", "open", "--set", "2", "--second-try"});
  EXPECT_TRUE(holds(set.out, "set 2: 2 sheets open")) << set.out << set.errors;
  EXPECT_TRUE(holds(run({"answers", "list"}).out, "set 1 (class 4B)"));
}

TEST_F(AnswersCommand, RefusesWhatItCannotOpen) {
  const struct {
    std::vector<std::string> arguments;
    const char* report;
  } cases[] = {
      {{"answers", "open"}, "give the set's ID (--set ID) or the class's name (--class NAME)"},
      {{"answers", "open", "--set", "1", "--class", "4B"}, "one of them"},
      {{"answers", "open", "--class", "5C"}, "no class 5C is kept"},
      {{"answers", "open", "--set", "99"}, "no set in the journal has ID 99"},
      {{"answers", "open", "--class", "4B", "--until", "25:00"}, "--until 25:00: a time later today"},
      {{"answers", "open", "--class", "4B", "--show-marks", "never"}, "--show-marks never: now or later"},
      {{"answers", "close", "--class", "4B"}, "class 4B is not open for answers"},
  };
  for (const auto& c : cases) {
    const CommandRun refused = run(c.arguments);
    EXPECT_EQ(refused.status, 2) << c.report;
    EXPECT_TRUE(holds(refused.errors, c.report)) << refused.errors;
  }
  EXPECT_TRUE(holds(run({"answers", "list"}).out, "No sheets are open")) << "nothing opened";
}

}  // namespace
}  // namespace sumforge
