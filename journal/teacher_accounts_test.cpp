#include "journal/teacher_accounts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

class TeacherAccountsTest : public testing::Test {
 protected:
  fs::path file() const { return scratch_.path() / "state" / "sumforge" / kTeachersFileName; }

  ScratchDirectory scratch_;
};

// The permission bits alone, without the file type. A failed stat is reported but does not stop
// the test; the zeroed status then gives mode 0.
mode_t mode_of(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_mode & 0777;
}

TEST_F(TeacherAccountsTest, MadeForItsOwnerAloneWithTheFoldersItNeeds) {
  EXPECT_FALSE(TeacherAccounts::present(file()));
  // Opening as existing must not create anything on its way to throwing, which the second
  // present() shows.
  EXPECT_THROW(TeacherAccounts(file(), TeacherAccounts::Opening::existing), JournalError);
  EXPECT_FALSE(TeacherAccounts::present(file()));

  // Under 022 a file asked for as 0666 comes out as 0644, so the 0600 expected below cannot come
  // from this umask.
  const mode_t umask_before = ::umask(022);
  {
    TeacherAccounts accounts(file(), TeacherAccounts::Opening::make_missing);
    EXPECT_FALSE(accounts.any());
    EXPECT_TRUE(accounts.add("ms.khan", "correct horse"));
  }
  // A umask can be read only by setting it: this one call returns the value the constructor left
  // and puts back the one from before the test.
  EXPECT_EQ(::umask(umask_before), 022) << "the umask is left as it was";
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(mode_of(file().parent_path()), 0700u);
  // Nothing of the password is in the file as it was typed.
  EXPECT_EQ(read_file(file()).find("correct horse"), std::string::npos);
  EXPECT_NE(read_file(file()).find("$argon2id$"), std::string::npos);

  ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
  TeacherAccounts again(file(), TeacherAccounts::Opening::existing);
  EXPECT_TRUE(again.any());
  EXPECT_EQ(mode_of(file()), 0600u) << "a file open to others is narrowed to its owner";
}

// A link in the accounts' place is refused, never followed: the file it leads to keeps its mode.
// A file of the accounts' own that others may read is narrowed through the descriptor checked, and
// stays its owner's (the service's user, while root runs the command).
TEST_F(TeacherAccountsTest, ALinkIsRefusedAndOnlyTheAccountsAreNarrowed) {
  fs::create_directories(file().parent_path());
  const fs::path elsewhere = scratch_.path() / "passwd";
  write_file(elsewhere, "root:x:0:0:root:/root:/bin/bash\n");
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
  fs::create_symlink(elsewhere, file());
  for (TeacherAccounts::Opening opening : {TeacherAccounts::Opening::existing, TeacherAccounts::Opening::make_missing}) {
    try {
      TeacherAccounts accounts(file(), opening);
      ADD_FAILURE() << "a link was followed";
    } catch (const JournalError& error) {
      EXPECT_EQ(std::string(error.what()),
                "journal " + file().string() + ": a symbolic link, which is not followed: name the file itself");
    }
    EXPECT_EQ(mode_of(elsewhere), 0644u);
  }
  fs::remove(file());
  TeacherAccounts(file(), TeacherAccounts::Opening::make_missing).add("ms.khan", "correct horse");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
  EXPECT_TRUE(TeacherAccounts(file(), TeacherAccounts::Opening::existing).any());
  EXPECT_EQ(mode_of(file()), 0600u);
  struct stat status {};
  ASSERT_EQ(::stat(file().c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, ::geteuid() == 0 ? 65534u : ::geteuid());
}

TEST_F(TeacherAccountsTest, PasswordsAreCheckedAndEachChangeGivesANewStamp) {
  TeacherAccounts accounts(file(), TeacherAccounts::Opening::make_missing);
  ASSERT_TRUE(accounts.add("ms.khan", "correct horse"));
  ASSERT_TRUE(accounts.add("mr_lee", "battery staple"));
  EXPECT_FALSE(accounts.add("ms.khan", "another password")) << "a name taken";

  const std::optional<SignedInTeacher> khan = accounts.check_password("ms.khan", "correct horse");
  ASSERT_TRUE(khan);
  EXPECT_EQ(khan->name, "ms.khan");
  const std::optional<std::string> stamp = khan->stamp;
  EXPECT_EQ(accounts.stamp("ms.khan"), stamp);
  EXPECT_FALSE(accounts.check_password("ms.khan", "battery staple")) << "another teacher's password";
  EXPECT_FALSE(accounts.check_password("ms.khan", "correct hors"));
  EXPECT_FALSE(accounts.check_password("nobody", "correct horse"));

  ASSERT_TRUE(accounts.set_password("ms.khan", "a new password"));
  EXPECT_FALSE(accounts.check_password("ms.khan", "correct horse"));
  EXPECT_NE(accounts.stamp("ms.khan"), stamp);
  EXPECT_TRUE(accounts.check_password("ms.khan", "a new password"));
  EXPECT_FALSE(accounts.set_password("nobody", "a new password"));

  ASSERT_TRUE(accounts.remove("mr_lee"));
  EXPECT_FALSE(accounts.remove("mr_lee"));
  EXPECT_FALSE(accounts.stamp("mr_lee"));
  EXPECT_FALSE(accounts.check_password("mr_lee", "battery staple"));
  std::vector<TeacherAccount> listed = accounts.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "ms.khan");
  EXPECT_GE(listed[0].password_set, listed[0].added);

  // An account made again under the same name is not the old one.
  ASSERT_TRUE(accounts.remove("ms.khan"));
  ASSERT_TRUE(accounts.add("ms.khan", "a new password"));
  EXPECT_NE(accounts.stamp("ms.khan"), stamp);
}

// "Ada" and "ada" are one teacher: a second account in another case is refused, and either
// spelling signs in to the account, as it spells its name.
TEST_F(TeacherAccountsTest, NamesAreOneWhateverTheirCase) {
  TeacherAccounts accounts(file(), TeacherAccounts::Opening::make_missing);
  ASSERT_TRUE(accounts.add("Ms.Khan", "correct horse"));
  for (const char* taken : {"ms.khan", "MS.KHAN", "Ms.Khan"}) EXPECT_FALSE(accounts.add(taken, "battery staple")) << taken;
  ASSERT_EQ(accounts.list().size(), 1u);
  for (const char* spelling : {"ms.khan", "MS.KHAN", "mS.kHaN"}) {
    EXPECT_EQ(accounts.check_password(spelling, "correct horse"),
              (SignedInTeacher{"Ms.Khan", *accounts.stamp("Ms.Khan")}))
        << spelling;
    EXPECT_EQ(accounts.stamp(spelling), accounts.stamp("Ms.Khan")) << spelling;
  }
  // Letters outside ASCII that fold onto ASCII ones (the Kelvin sign, a long s) name no teacher.
  EXPECT_FALSE(accounts.check_password("ms.\u212Ahan", "correct horse"));
  EXPECT_FALSE(accounts.stamp("m\u017F.khan"));
  ASSERT_TRUE(accounts.set_password("MS.KHAN", "a new password"));
  EXPECT_TRUE(accounts.check_password("Ms.Khan", "a new password"));
  ASSERT_TRUE(accounts.remove("ms.khan"));
  EXPECT_TRUE(accounts.list().empty());
}

// An account the school's sign-in made has no password: none signs in to it, not even an empty
// one, until one is set; its name is taken like any other.
TEST_F(TeacherAccountsTest, AnAccountWithoutAPasswordSignsInWithNoneUntilOneIsSet) {
  TeacherAccounts accounts(file(), TeacherAccounts::Opening::make_missing);
  ASSERT_TRUE(accounts.add("ms.khan", "correct horse"));
  ASSERT_TRUE(accounts.add_without_password("Ada@School.example"));
  EXPECT_FALSE(accounts.add_without_password("ada@school.EXAMPLE"));
  EXPECT_FALSE(accounts.add("ADA@school.example", "correct horse"));
  EXPECT_FALSE(accounts.add_without_password("MS.KHAN"));
  EXPECT_THROW(accounts.add_without_password("ada+maths@school.example"), JournalError);

  const auto has_password = [&accounts](const std::string& name) {
    for (const TeacherAccount& account : accounts.list()) {
      if (account.name == name) return account.has_password;
    }
    ADD_FAILURE() << name << " is not listed";
    return false;
  };
  ASSERT_EQ(accounts.list().size(), 2u);
  EXPECT_TRUE(has_password("ms.khan"));
  EXPECT_FALSE(has_password("Ada@School.example"));
  EXPECT_EQ(accounts.account_name("ADA@SCHOOL.EXAMPLE"), "Ada@School.example");
  ASSERT_TRUE(accounts.stamp("ada@school.example"));
  for (const char* password : {"", "correct horse"}) {
    EXPECT_FALSE(accounts.check_password("ada@school.example", password)) << '"' << password << '"';
  }

  const std::string before = *accounts.stamp("ada@school.example");
  ASSERT_TRUE(accounts.set_password("ada@school.example", "a new password"));
  EXPECT_TRUE(accounts.check_password("ada@school.example", "a new password"));
  EXPECT_TRUE(has_password("Ada@School.example"));
  EXPECT_NE(accounts.stamp("ada@school.example"), before);
}

// A file made before names were one in any case may hold two: each signs in by its own spelling,
// and a third spelling, which could be either, finds neither.
TEST_F(TeacherAccountsTest, AnOlderFilesTwoSpellingsKeepTheirAccounts) {
  {
    TeacherAccounts accounts(file(), TeacherAccounts::Opening::make_missing);
    ASSERT_TRUE(accounts.add("ada", "first password"));
  }
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database,
                         "INSERT INTO teacher SELECT 'Ada', password_hash, 'another stamp', added_at, "
                         "password_set_at FROM teacher WHERE name = 'ada'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  TeacherAccounts accounts(file(), TeacherAccounts::Opening::existing);
  EXPECT_EQ(accounts.check_password("ada", "first password")->name, "ada");
  EXPECT_EQ(accounts.check_password("Ada", "first password")->name, "Ada");
  EXPECT_EQ(accounts.stamp("Ada"), "another stamp");
  EXPECT_FALSE(accounts.check_password("ADA", "first password"));
  EXPECT_FALSE(accounts.stamp("ADA"));
  ASSERT_TRUE(accounts.set_password("Ada", "second password"));
  EXPECT_TRUE(accounts.check_password("ada", "first password"));
  ASSERT_TRUE(accounts.remove("Ada"));
  EXPECT_EQ(accounts.check_password("ADA", "first password")->name, "ada") << "one spelling left";
}

TEST_F(TeacherAccountsTest, AnotherProgramsFileIsRefused) {
  fs::create_directories(file().parent_path());
  write_file(file(), "not a database at all, some notes");
  EXPECT_THROW(TeacherAccounts(file(), TeacherAccounts::Opening::existing), JournalError);
}

TEST(TeacherNames, PrintableAndBounded) {
  for (const char* name : {"ms.khan", "Mr_Lee-2", "j@school", "a"}) EXPECT_EQ(teacher_name_problem(name), "") << name;
  const std::string longest(kLongestTeacherName, 'x');
  EXPECT_EQ(teacher_name_problem(longest), "");
  // Refused in turn: an empty name, 65 letters, a space, a line break, a terminal escape sequence,
  // a letter outside ASCII and a slash.
  for (const std::string& name : {std::string(), longest + "x", std::string("ms khan"), std::string("a\nb"),
                                  std::string("a\x1b[2J"), std::string("m\xc3\xbcller"), std::string("a/b")}) {
    EXPECT_NE(teacher_name_problem(name), "") << name;
  }
  EXPECT_EQ(password_problem("eight ch"), "");
  // The length 10 keeps the bytes after the NUL: the literal alone would stop there and leave
  // "nul", refused for being short instead.
  for (const std::string& password : {std::string("seven c"), std::string(kLongestPassword + 1, 'p'),
                                      std::string("two\nlines"), std::string("nul\0inside", 10)}) {
    EXPECT_NE(password_problem(password), "");
  }
}

}  // namespace
}  // namespace sumforge
