#include "runtime/real/raw_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/testing/scratch_files.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class RawPrinterTest : public ::testing::Test {
 protected:


  ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

TEST_F(RawPrinterTest, AppendsEachJobToWhatIsThere) {
  fs::path path = directory_ / "PRINTER.PRN";
  std::ofstream(path, std::ios::binary) << "old\r\n";
  RawPrinter printer(path.string());
  printer.send("page\f");
  printer.send("\x1bM\0"s);
  printer.end_job();
  EXPECT_EQ(printer.last_printout(), path.string());
  printer.send("next");
  printer.end_job();
  EXPECT_EQ(read_file(path), "old\r\npage\f\x1bM\0next"s);
}

TEST_F(RawPrinterTest, OpensTheDestinationOnlyAtTheFirstByte) {
  fs::path path = directory_ / "PRINTER.PRN";
  RawPrinter printer(path.string());
  printer.send("");
  printer.end_job();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(printer.last_printout(), "");

  printer.send("x");
  printer.end_job();
  printer.end_job();  // a job that printed nothing leaves the last printout named
  EXPECT_EQ(printer.last_printout(), path.string());
}

TEST_F(RawPrinterTest, ADestinationThatTakesNothingIsAPrinterFault) {
  struct Case {
    std::string destination;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {(directory_ / "missing" / "PRINTER.PRN").string(), "No such file or directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& one : cases) {
    RawPrinter printer(one.destination);
    try {
      printer.send("x");
      printer.end_job();
      ADD_FAILURE() << one.destination << " took the bytes";
    } catch (const RuntimeFault& fault) {
      EXPECT_EQ(fault.what(), "Printer fault: " + one.destination + ": " + one.reason);
    }
    EXPECT_EQ(printer.last_printout(), "");
  }
}

}  // namespace
}  // namespace sumforge
