/*
 * Runs choose_printer against real files in a scratch directory. One test sends a small printed
 * set through each kind of destination and looks at the file that appears; the other expects the
 * exact fault text while the destination is being chosen. Both change the current directory of the
 * process, which the fixture puts back.
 */
#include "printout/printer_choice.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <regex>

#include "printout/test_support.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// Each case in a fresh current directory, as the suite prints where it was started.
class ChoosePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a command that has gone then fails with an error instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    started_in_ = fs::current_path();
  }
  // The current directory belongs to the whole process, so later tests would otherwise start in a
  // scratch directory.
  void TearDown() override { fs::current_path(started_in_); }

  fs::path started_in_;
};

TEST_F(ChoosePrinterTest, SettingChoosesTheDestination) {
  struct Case {
    std::optional<std::string> setting;
    std::string file;         // what the set made in the current directory; a pattern when unset
    std::string starts_with;  // how that file starts
    std::string last_printout;
  };
  const std::string set = "SHEET\r\n\f";
  const std::vector<Case> cases = {
      {"sheets.PDF", "sheets.PDF", "%PDF-", "sheets.PDF"},
      {"|cat > piped.prn", "piped.prn", set, "|cat > piped.prn"},
      {"PRINTER.PRN", "PRINTER.PRN", "before" + set, "PRINTER.PRN"},
      {"", R"(sumforge-\d{8}-\d{6}-WHOLE\.pdf)", "%PDF-", ""},
      {std::nullopt, R"(sumforge-\d{8}-\d{6}-WHOLE\.pdf)", "%PDF-", ""},
  };
  for (const Case& one : cases) {
    ScratchDirectory scratch;
    fs::current_path(scratch.path());
    // The raw case must find "before" still in front of the set, which shows appending. In the
    // other cases the filter below leaves this file out of the count.
    write_file("PRINTER.PRN", "before");
    auto printer = choose_printer(one.setting, std::nullopt);
    printer->program_started("WHOLE");
    printer->send(set);
    // The job ends before the directory is read, as the piped file is written by another process.
    printer->end_job();

    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(".")) {
      std::string name = entry.path().filename().string();
      if (name != "PRINTER.PRN" || one.file == "PRINTER.PRN") made.push_back(name);
    }
    std::string label = one.setting.value_or("unset");
    ASSERT_EQ(made.size(), 1u) << label;
    // The expected name is matched as a pattern in every case, because the numbered names change
    // with the clock.
    EXPECT_TRUE(std::regex_match(made[0], std::regex(one.file))) << label << ": " << made[0];
    EXPECT_EQ(read_file(made[0]).substr(0, one.starts_with.size()), one.starts_with) << label;
    // An empty last_printout stands for the generated name, known only from the directory.
    EXPECT_EQ(printer->last_printout(), one.last_printout.empty() ? made[0] : one.last_printout) << label;
  }
}

// Each is known before the screen is drawn, not at the first printed byte.
TEST_F(ChoosePrinterTest, SettingThatCannotWorkIsAFaultAtOnce) {
  ScratchDirectory scratch;
  fs::current_path(scratch.path());
  write_file("a-file", "");
  fs::create_directory("folder.pdf");
  // A FIFO passes a test for "not a folder", so this case needs the separate check for a regular
  // file.
  ASSERT_EQ(mkfifo("fifo.pdf", 0600), 0);
  struct Case {
    std::optional<std::string> printer;
    std::optional<std::string> paper;
    std::string fault;
  };
  const std::string legal = "Printer fault: SUMFORGE_PAPER must be letter or a4, not \"legal\"";
  const std::vector<Case> cases = {
      {"missing/out.prn", std::nullopt,
       "Printer fault: missing/out.prn: cannot write in its folder: No such file or directory"},
      {"a-file/out.pdf", std::nullopt, "Printer fault: a-file/out.pdf: cannot write in its folder: Not a directory"},
      {".", std::nullopt, "Printer fault: .: Is a directory"},
      {std::nullopt, "legal", legal},
      {"|lp", "legal", legal},
      {"out.prn", "legal", legal},
      {"|", std::nullopt, "Printer fault: |: no command after the \"|\""},
      {"|  ", std::nullopt, "Printer fault: |  : no command after the \"|\""},
      {"folder.pdf", std::nullopt, "Printer fault: folder.pdf: Is a directory"},
      {"fifo.pdf", std::nullopt, "Printer fault: fifo.pdf: not a regular file"},
  };
  for (const Case& one : cases) {
    try {
      choose_printer(one.printer, one.paper);
      // Reached when nothing was thrown; the loop still goes on to the other cases.
      ADD_FAILURE() << one.fault;
    } catch (const RuntimeFault& fault) {
      EXPECT_EQ(fault.what(), one.fault);
    }
  }
}

}  // namespace
}  // namespace sumforge
