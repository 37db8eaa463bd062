#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

#include "command/commands.h"
#include "command/testing/command_run.h"
#include "journal/teacher_accounts.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// `sumforge teacher ...` with `input` as standard input, which is no terminal, as in a script.
class TeacherCommand : public testing::Test {
 protected:
  // Only the path is set: neither the fixture nor the tests create the directory, so the first add
  // has to.
  void SetUp() override { settings_["SUMFORGE_JOURNAL"] = journal().string(); }

  fs::path journal() const { return scratch_.path() / "state" / "journal.sqlite"; }
  fs::path accounts() const { return scratch_.path() / "state" / kTeachersFileName; }

  using Result = CommandRun;

  Result run(std::vector<std::string> arguments, const std::string& input = "") {
    std::istringstream lines(input);
    return run(std::move(arguments), *lines.rdbuf());
  }

  Result run(std::vector<std::string> arguments, std::streambuf& input) {
    // Standard input is no terminal, even when the tests run from one.
    const int saved = ::dup(STDIN_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(nothing, STDIN_FILENO);
    ::close(nothing);
    std::streambuf* previous = std::cin.rdbuf(&input);
    Result result = run_command(arguments, settings_);
    std::cin.rdbuf(previous);
    std::cin.clear();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return result;
  }

  ScratchDirectory scratch_;
  std::map<std::string, std::string> settings_;
};

TEST_F(TeacherCommand, AddsListsChangesAndRemovesWithPasswordsFromStandardInput) {
  Result added = run({"teacher", "add", "ms.khan"}, "correct horse\ncorrect horse\n");
  EXPECT_EQ(added.status, 0) << added.errors;
  EXPECT_EQ(added.out, "Teacher ms.khan added, in " + accounts().string() + "\n");
  EXPECT_EQ(added.errors, "");
  struct stat status {};
  ASSERT_EQ(::stat(accounts().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(run({"teacher", "add", "mr_lee"}, "battery staple\r\nbattery staple\r\n").status, 0) << "DOS lines";

  Result listed = run({"teacher", "list"});
  EXPECT_EQ(listed.status, 0);
  // The names' column is as wide as the longest name shown.
  EXPECT_TRUE(listed.out.starts_with("NAME    ADDED")) << listed.out;
  EXPECT_NE(listed.out.find("\nms.khan 20"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\nmr_lee  20"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("horse"), std::string::npos);

  TeacherAccounts check(accounts(), TeacherAccounts::Opening::existing);
  EXPECT_TRUE(check.check_password("mr_lee", "battery staple"));
  Result changed = run({"teacher", "passwd", "ms.khan"}, "a new password\na new password\n");
  EXPECT_EQ(changed.status, 0) << changed.errors;
  EXPECT_FALSE(check.check_password("ms.khan", "correct horse"));
  EXPECT_TRUE(check.check_password("ms.khan", "a new password"));

  Result removed = run({"teacher", "remove", "mr_lee"});
  EXPECT_EQ(removed.status, 0) << removed.errors;
  EXPECT_FALSE(check.stamp("mr_lee"));
  EXPECT_EQ(run({"teacher", "list"}).out.find("mr_lee"), std::string::npos);
}

// An account the school's sign-in made says it has no password, until passwd gives it one.
TEST_F(TeacherCommand, AnAccountWithoutAPasswordIsListedSo) {
  ASSERT_EQ(run({"teacher", "add", "ms.khan"}, "correct horse\ncorrect horse\n").status, 0);
  ASSERT_TRUE(TeacherAccounts(accounts(), TeacherAccounts::Opening::existing).add_without_password("ada@school.example"));
  const std::string none = "none: signs in through the school's sign-in only\n";
  Result listed = run({"teacher", "list"});
  const std::size_t ada = listed.out.find("\nada@school.example 20");
  ASSERT_NE(ada, std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find(none), listed.out.find('\n', ada + 1) - none.size() + 1) << listed.out;
  EXPECT_EQ(listed.out.find(none), listed.out.rfind(none)) << "ms.khan has a password";
  ASSERT_EQ(run({"teacher", "passwd", "ada@school.example"}, "a new password\na new password\n").status, 0);
  EXPECT_EQ(run({"teacher", "list"}).out.find(none), std::string::npos);
}

TEST_F(TeacherCommand, RefusalsChangeNothingAndShowNoPassword) {
  ASSERT_EQ(run({"teacher", "add", "ms.khan"}, "correct horse\ncorrect horse\n").status, 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"teacher", "add", "mr.lee"}, "battery staple\nbattery stapel\n", 2,
       "sumforge: the two passwords differ; nothing changed\n"},
      {{"teacher", "add", "mr.lee"}, "battery staple\n", 2, "sumforge: no password given\n"},
      {{"teacher", "add", "mr.lee"}, "", 2, "sumforge: no password given\n"},
      {{"teacher", "add", "mr.lee"}, "short\nshort\n", 2,
       "sumforge: password refused: at least 8 characters; nothing changed\n"},
      {{"teacher", "add", "ms.khan"}, "battery staple\nbattery staple\n", 2,
       "sumforge: there is already a teacher ms.khan (passwd changes the password)\n"},
      {{"teacher", "add", "Ms.Khan"}, "battery staple\nbattery staple\n", 2,
       "sumforge: there is already a teacher Ms.Khan (passwd changes the password)\n"},
      {{"teacher", "add", "mr lee"}, "battery staple\nbattery staple\n", 2,
       "sumforge: teacher: the name is refused: only letters, digits and . _ - @ (ASCII)\n"},
      {{"teacher", "add", "\x1b[2J"}, "battery staple\nbattery staple\n", 2,
       "sumforge: teacher: the name is refused: only letters, digits and . _ - @ (ASCII)\n"},
      {{"teacher", "passwd", "ms.khan"}, "battery staple\nbattery stapel\n", 2,
       "sumforge: the two passwords differ; nothing changed\n"},
      {{"teacher", "passwd", "mr.lee"}, "battery staple\nbattery staple\n", 2, "sumforge: there is no teacher mr.lee\n"},
      {{"teacher", "remove", "mr.lee"}, "", 2, "sumforge: there is no teacher mr.lee\n"},
  };
  for (const Case& c : cases) {
    Result result = run(c.arguments, c.input);
    EXPECT_EQ(result.status, c.status) << c.arguments[1] << " " << c.arguments[2] << ": " << result.errors;
    EXPECT_EQ(result.errors, c.message) << c.arguments[1] << " " << c.arguments[2];
    EXPECT_EQ(result.out.find("stap"), std::string::npos);
  }
  TeacherAccounts check(accounts(), TeacherAccounts::Opening::existing);
  EXPECT_EQ(check.list().size(), 1u);
  EXPECT_TRUE(check.check_password("ms.khan", "correct horse"));
}

// Standard input as /dev/zero gives it, up to `size` bytes: it counts what was taken.
class Zeros : public std::streambuf {
 public:
  explicit Zeros(std::size_t size) : left_(size) {}
  std::size_t taken() const { return taken_; }

 protected:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    const std::size_t given = std::min(left_, sizeof block_);
    left_ -= given;
    taken_ += given;
    setg(block_, block_, block_ + given);
    return 0;
  }

 private:
  char block_[64] = {};
  std::size_t left_;
  std::size_t taken_ = 0;
};

// A password's line is read no further than a password can be; a last line with no line end is one.
TEST_F(TeacherCommand, APasswordLineIsReadNoFurtherThanAPasswordCanBe) {
  Zeros endless(std::size_t{64} << 20);
  const Result zeros = run({"teacher", "add", "mr.lee"}, endless);
  EXPECT_EQ(zeros.status, 2);
  EXPECT_EQ(zeros.errors, "sumforge: password refused: at most 1024 bytes; nothing changed\n");
  EXPECT_LE(endless.taken(), 1100u);
  const std::string longest(1024, 'p');
  EXPECT_EQ(run({"teacher", "add", "mr.lee"}, longest + "\r\n" + longest).status, 0);
  EXPECT_TRUE(TeacherAccounts(accounts(), TeacherAccounts::Opening::existing).check_password("mr.lee", longest));
  EXPECT_EQ(run({"teacher", "add", "ms.ray"}, longest + "p\n" + longest + "p\n").status, 2);
}

TEST_F(TeacherCommand, TheJournalOptionPicksTheAccountsBesideIt) {
  const fs::path other = scratch_.path() / "service" / "journal.sqlite";
  Result added = run({"teacher", "add", "ms.khan", "--journal", other.string()}, "correct horse\ncorrect horse\n");
  EXPECT_EQ(added.status, 0) << added.errors;
  EXPECT_TRUE(TeacherAccounts::present(other.parent_path() / kTeachersFileName));
  EXPECT_FALSE(TeacherAccounts::present(accounts()));
  EXPECT_EQ(run({"teacher", "list"}).out, "") << "no accounts beside the settings' journal";
  EXPECT_NE(run({"teacher", "list", "--journal", other.string()}).out.find("ms.khan"), std::string::npos);

  settings_["SUMFORGE_JOURNAL"] = "off";
  Result off = run({"teacher", "list"});
  EXPECT_EQ(off.status, 2);
  EXPECT_NE(off.errors.find("--journal FILE"), std::string::npos) << off.errors;
  EXPECT_EQ(run({"teacher"}).status, 2) << "an action is needed";
}

}  // namespace
}  // namespace sumforge
