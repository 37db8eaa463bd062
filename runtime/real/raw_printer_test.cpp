/*
 * Runs RawPrinter against real destinations in a scratch directory: ordinary files, a full device
 * and FIFOs. The file tests check when the destination is opened, that jobs are appended, and what
 * last_printout names after each end_job. The fault test expects the path and the system's reason
 * in the message. The FIFO test forks a child for each case, where one thread plays the reader,
 * another sends the signal, and the child's exit status carries the verdict back.
 */
#include "runtime/real/raw_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "runtime/real/signals.h"
#include "runtime/runtime.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class RawPrinterTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
  // Bound to scratch_, so it must stay declared after it: members are initialised in order of
  // declaration.
  const fs::path& directory_ = scratch_.path();
};

TEST_F(RawPrinterTest, AppendsEachJobToWhatIsThere) {
  fs::path path = directory_ / "PRINTER.PRN";
  std::ofstream(path, std::ios::binary) << "old\r\n";
  RawPrinter printer(path.string());
  printer.send("page\f");
  // The s suffix keeps the NUL, so three bytes are sent; as a plain literal the text would end
  // after M.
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
  // O_CREAT makes a file but no folders, so the first case fails in open. /dev/full opens normally
  // and fails at the write.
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
    // Only end_job sets the name, and send threw before it was reached.
    EXPECT_EQ(printer.last_printout(), "");
  }
}

// A FIFO that nobody reads yet, and one whose reader took a little and stopped: each break signal
// ends the wait at once, as Interrupted. In a child process, because a break signal stays for good.
TEST_F(RawPrinterTest, BreakEndsTheWaitForAReader) {
  struct Case {
    std::string name;
    int signal_number;
    std::function<void(const std::string& fifo)> reader;  // run beside the printing
  };
  const std::vector<Case> cases = {
      {"no reader", SIGINT, [](const std::string&) {}},
      {"stalled reader", SIGTERM,
       [](const std::string& fifo) {
         int fd = open(fifo.c_str(), O_RDONLY);
         // The smallest pipe, so that the printout cannot all wait in it.
         fcntl(fd, F_SETPIPE_SZ, 4096);
         char taken[100];
         [[maybe_unused]] ssize_t got = read(fd, taken, sizeof taken);
         // Keeps the descriptor open without reading: were it closed, the writer would meet a
         // broken pipe instead of a stall.
         std::this_thread::sleep_for(std::chrono::seconds(30));
       }},
      {"stalled reader, hang-up", SIGHUP,
       [](const std::string& fifo) {
         int fd = open(fifo.c_str(), O_RDONLY);
         fcntl(fd, F_SETPIPE_SZ, 4096);
         std::this_thread::sleep_for(std::chrono::seconds(30));
       }},
  };
  for (const Case& one : cases) {
    std::string fifo = (directory_ / "lp.fifo").string();
    // The cases share one name, and mkfifo fails on a name that exists.
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
          install_signal_handlers();
          std::thread(one.reader, fifo).detach();
          std::thread([&one] {
            // Gives the printer time to get into its wait. The limit of 400 ms below then leaves
            // about 100 ms for the signal to end it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(getpid(), one.signal_number);
          }).detach();
          RawPrinter printer(fifo);
          auto started = std::chrono::steady_clock::now();
          int broken_by = 0;
          try {
            // 1,048,576 bytes, far more than the 4096-byte pipe holds, so send cannot finish once
            // the reader stops.
            printer.send(std::string(1 << 20, 'x'));
          } catch (const Interrupted& broken_off) {
            broken_by = broken_off.signal_number;
          }
          auto waited = std::chrono::steady_clock::now() - started;
          printer.end_job();
          std::exit(broken_by == one.signal_number && waited < std::chrono::milliseconds(400) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << one.name;
  }
}

}  // namespace
}  // namespace sumforge
