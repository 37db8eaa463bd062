#include "runtime/real/pipe_printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "runtime/real/signals.h"
#include "runtime/runtime.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class PipePrinterTest : public ::testing::Test {
 protected:
  // As the real platform does, so that a command that stops reading is a fault, not our death.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }

  ScratchDirectory scratch_;
};

TEST_F(PipePrinterTest, CommandTakesEachJobsRawBytes) {
  fs::path out = scratch_.path() / "printer.prn";
  std::string command = "cat >> '" + out.string() + "'";
  PipePrinter printer(command);
  printer.end_job();
  EXPECT_FALSE(fs::exists(out)) << "a job that printed nothing started the command";

  printer.send("SHEET\r\n\x1bM");
  printer.send("\0\xDB\f"s);
  printer.end_job();
  EXPECT_EQ(read_file(out), "SHEET\r\n\x1bM\0\xDB\f"s);
  EXPECT_EQ(printer.last_printout(), "|" + command);

  printer.send("NEXT\f");
  printer.end_job();
  EXPECT_EQ(read_file(out), "SHEET\r\n\x1bM\0\xDB\fNEXT\f"s);
}

TEST_F(PipePrinterTest, CommandThatFailsIsAPrinterFaultNamingItAndItsStatus) {
  struct Case {
    std::string command;
    std::size_t bytes;
    bool fails_in_send;
    std::string message;  // how the fault's message starts: the shell's own words follow "127: "
  };
  const std::vector<Case> cases = {
      // Each command reads all it is given first, so that the fault comes at the end of the job
      // and not, by a race with the writing, in the middle.
      {"cat > /dev/null; no-such-printer-command", 10, false,
       "Printer fault: |cat > /dev/null; no-such-printer-command: exit status 127: "},
      {"cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1", 10, false,
       "Printer fault: |cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1: "
       "exit status 1: lp: The printer or class does not exist."},
      {"cat > /dev/null; kill -KILL $$", 10, false,
       "Printer fault: |cat > /dev/null; kill -KILL $$: ended by signal 9 (Killed)"},
      // All of it fits in the pipe, and the command exits 0 having taken a part.
      {"head -c 3 > /dev/null", 10, false,
       "Printer fault: |head -c 3 > /dev/null: ended before it took the whole printout, exit status 0"},
      // More than a pipe holds, so the writing meets the command's end.
      {"echo going; exit 3", 1 << 20, true,
       "Printer fault: |echo going; exit 3: ended before it took the whole printout, exit status 3: going"},
  };
  for (const Case& one : cases) {
    PipePrinter printer(one.command);
    bool in_send = true;
    try {
      printer.send(std::string(one.bytes, 'x'));
      in_send = false;
      printer.end_job();
      ADD_FAILURE() << one.command << ": no fault";
    } catch (const RuntimeFault& fault) {
      EXPECT_EQ(std::string(fault.what()).substr(0, one.message.size()), one.message);
      EXPECT_EQ(in_send, one.fails_in_send) << one.command;
    }
    printer.end_job();
    EXPECT_EQ(printer.last_printout(), "") << one.command;
  }
}

// A command that neither reads nor ends, and shrugs off Ctrl-C: the break still ends the printing
// run, and the command goes with it, as the suite's own doing rather than a printer fault. In a
// child process, because a break signal stays for good.
TEST_F(PipePrinterTest, BreakEndsAWriteToACommandThatNeverReads) {
  EXPECT_EXIT(
      {
        install_signal_handlers();
        PipePrinter printer("trap '' INT TERM; sleep 60");
        std::thread breaker([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          kill(getpid(), SIGINT);
        });
        bool interrupted = false;
        try {
          printer.send(std::string(1 << 20, 'x'));
        } catch (const Interrupted& broken_off) {
          interrupted = broken_off.signal_number == SIGINT;
        }
        breaker.join();
        bool ended_by_break = false;
        try {
          printer.end_job();
        } catch (const Interrupted& broken_off) {
          ended_by_break = broken_off.signal_number == SIGINT;
        }
        std::exit(interrupted && ended_by_break ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Output without end costs no memory past a small tail, and the last line still names the trouble.
TEST_F(PipePrinterTest, OnlyTheTailOfTheCommandsOutputIsKept) {
  PipePrinter printer("cat > /dev/null; head -c 100000000 /dev/zero; printf '\\nout of paper\\n'; exit 2");
  printer.send("SHEET");
  try {
    printer.end_job();
    ADD_FAILURE() << "no fault";
  } catch (const RuntimeFault& fault) {
    EXPECT_STREQ(fault.what(),
                 "Printer fault: |cat > /dev/null; head -c 100000000 /dev/zero; printf '\\nout of paper\\n'; exit 2: "
                 "exit status 2: out of paper");
  }
}

// The wait for a command that takes everything and then does not end: SIGTERM ends it at once, as
// the signal and not as a fault about the kill.
TEST_F(PipePrinterTest, BreakEndsTheWaitForTheCommandsEnd) {
  EXPECT_EXIT(
      {
        install_signal_handlers();
        PipePrinter printer("cat > /dev/null; sleep 30");
        printer.send("SHEET\f");
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          kill(getpid(), SIGTERM);
        }).detach();
        auto started = std::chrono::steady_clock::now();
        int broken_by = 0;
        try {
          printer.end_job();
        } catch (const Interrupted& broken_off) {
          broken_by = broken_off.signal_number;
        }
        auto waited = std::chrono::steady_clock::now() - started;
        std::exit(broken_by == SIGTERM && waited < std::chrono::milliseconds(300) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Whether the process has ended: it is gone, or a zombie that its new parent has still to reap.
bool ended(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.compare(name_end, 3, ") Z") == 0;
}

// A program with end_print_commands_with_the_program, ended by a signal while it waits for its
// command, ends the command's group and waits for it before it ends by that signal.
TEST_F(PipePrinterTest, ASignalThatEndsTheProgramEndsItsCommandFirst) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const fs::path pid_file = scratch_.path() / ("command-" + std::to_string(signal_number) + ".pid");
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      end_print_commands_with_the_program();
      // A shell under the command, as a printing pipeline has, is in its group too.
      PipePrinter printer("sh -c 'echo $$ > " + pid_file.string() + "; exec sleep 600'; :");
      printer.send("SHEET\r\n");
      printer.end_job();
      _exit(0);
    }
    pid_t command = 0;
    for (int look = 0; look < 1000 && command == 0; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string text = fs::exists(pid_file) ? read_file(pid_file) : "";
      if (text.ends_with('\n')) command = std::stoi(text);
    }
    ASSERT_GT(command, 0) << "the command did not start";
    kill(program, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << strsignal(signal_number);
    // The shell under it is ended with it; only its parent, no longer there, could still reap it.
    bool gone = false;
    for (int look = 0; look < 500 && !gone; ++look) {
      gone = ended(command);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << strsignal(signal_number);
    if (!gone) kill(command, SIGKILL);
  }
}

}  // namespace
}  // namespace sumforge
