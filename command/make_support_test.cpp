#include "command/make_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "journal/sqlite_handle.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// A held file, named at publish; with `signal`, a break signal comes the moment it is named.
class HeldFile : public PrinterDestination {
 public:
  explicit HeldFile(std::string name, int signal = 0) : name_(std::move(name)), signal_(signal) {}
  void send(std::string_view) override {}
  void end_job() override {}
  std::string last_printout() const override { return name_; }
  void publish() override {
    if (signal_ != 0) ::raise(signal_);
  }

 private:
  std::string name_;
  int signal_;
};

// A signal as the PDFs are named ends make only once their sets are journaled.
TEST(PublishAndJournal, ASignalAsTheFilesAreNamedWaitsForTheirJournalRows) {
  ScratchDirectory scratch;
  const fs::path journaled = scratch.path() / "journaled";
  const fs::path went_on = scratch.path() / "went-on";
  const pid_t make = ::fork();
  ASSERT_GE(make, 0);
  if (make == 0) {
    ::signal(SIGTERM, SIG_DFL);
    HeldFile sheets("sheets.pdf", SIGTERM);
    HeldFile keys("keys.pdf");
    publish_and_journal(sheets, &keys, [&](const std::string& destination) { write_file(journaled, destination); });
    write_file(went_on, "");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(make, &status, 0), make);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ASSERT_TRUE(fs::exists(journaled)) << "ended between the naming and the journal";
  EXPECT_EQ(read_file(journaled), "sheets.pdf (keys: keys.pdf)");
  EXPECT_FALSE(fs::exists(went_on)) << "the signal waited past the journal";
}

TEST(PublishAndJournal, AJournalThatFailsLeavesTheFilesNamedAndSaysWhy) {
  HeldFile sheets("sheets.pdf");
  const Published published =
      publish_and_journal(sheets, nullptr, [](const std::string&) { throw JournalError("journal j.sqlite: full"); });
  EXPECT_EQ(published.sheets, "sheets.pdf");
  EXPECT_EQ(published.keys, "");
  EXPECT_EQ(published.journal_fault, "journal j.sqlite: full");
}

}  // namespace
}  // namespace sumforge
