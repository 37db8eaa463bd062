// Every command that writes a file, against every kind of thing that may stand at its destination:
// each writes through the one file writer, so each gives the same answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>

#include "command/commands.h"
#include "journal/journal.h"
#include "printout/pdf_printer.h"
#include "printout/test_support.h"
#include "runtime/file_writer.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// Shared by the set-up and the checks: a refused command must leave exactly this text, a
// successful one must leave something else.
constexpr std::string_view kOld = "last week's file";

// What stands at the destination before the command runs.
enum class InTheWay { nothing, old_file, link, dangling_link, read_only, directory, fifo, full_disk };

struct Kind {
  InTheWay in_the_way;
  std::string name;
  std::string refusal;  // what the report says; empty when the file is written
};

// A small tmpfs in a mount namespace of the test's own (as root), holding `destination` as an old
// file and filled to the last block; false where no such file system can be mounted.
bool fill_disk_under(const fs::path& folder, const fs::path& destination) {
  // Making the mounts private keeps the tmpfs from spreading back to the namespace the test came
  // from. Each call needs privileges, and the first that fails makes the test skip.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
    return false;
  }
  // Written after the mount, so the old file lies on the small file system itself; written before,
  // it would be hidden under the mount.
  write_file(destination, kOld);
  const int filler = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'x');
  // The loop ends at the first write that stores nothing or fails, which is how a full file system
  // answers.
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  close(filler);
  return true;
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {InTheWay::nothing, "nothing", ""},
      {InTheWay::old_file, "old_file", ""},
      {InTheWay::link, "link", ""},
      {InTheWay::dangling_link, "dangling_link", ""},
      {InTheWay::read_only, "read_only", "Permission denied"},
      {InTheWay::directory, "directory", "Is a directory"},
      {InTheWay::fifo, "fifo", "not a regular file"},
      {InTheWay::full_disk, "full_disk", "No space left on device"},
  };
  return all;
}

// A command that writes one file, folder/file, run in the scratch folder: its report, empty when it
// succeeded.
struct Command {
  std::string label;
  std::string file;  // the destination's name, inside `folder`
  std::string folder;
  std::function<std::string(const fs::path& destination)> run;
};

// GoogleTest finds these by argument-dependent lookup when it prints a parameter; without them it
// would dump the bytes of the struct.
void PrintTo(const Command& command, std::ostream* out) { *out << command.label; }
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class FileWritingTest : public ::testing::TestWithParam<std::tuple<Command, Kind>> {
 protected:
  // The commands and the test use the relative folder "out", so each test must run with its
  // scratch folder as the current one.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(scratch_.path());
    fs::create_directory("out");
  }
  void TearDown() override {
    fs::current_path(previous_);
    // Most tests have no mount here, so the result is ignored. MNT_DETACH takes the tmpfs away
    // even while something still holds it open, before `scratch_` is destroyed.
    umount2((scratch_.path() / "out").c_str(), MNT_DETACH);
  }

  ScratchDirectory scratch_;
  fs::path previous_;
};

// The command line run as sumforge runs it, with a journal of its own holding one set.
std::string run_sumforge_here(std::vector<std::string> arguments) {
  // This map is the whole environment the command sees: any other setting reads as absent, so the
  // variables of whoever runs the tests have no influence.
  std::map<std::string, std::string> settings = {{"SUMFORGE_JOURNAL", (fs::current_path() / "journal.sqlite").string()}};
  std::ostringstream out;
  std::ostringstream errors;
  CommandContext context{
      [&](std::string_view name) -> std::optional<std::string> {
        auto found = settings.find(std::string(name));
        return found == settings.end() ? std::nullopt : std::optional<std::string>(found->second);
      },
      [] { return 0; },
      [](const ServeOptions&) { return 0; },
      out,
      errors,
  };
  const int status = run_sumforge(arguments, context);
  return status == 0 ? std::string() : errors.str();
}

void record_a_set() {
  PrintedSet set;
  set.time = 1766396280;
  set.program = "WHOLE";
  set.parameters = {.operation = Operation::add, .first_digits = 2, .second_digits = 1, .problem_count = 3};
  set.sheet = 235;
  set.printed = "SHEET # 235\r\n\f";
  // Taken before the key is appended, so it is the index where the key begins: "SHEET # 235\r\n\f"
  // has 14 bytes, so the key starts at 14.
  set.key_offset = set.printed.size();
  set.printed += "ANSWER KEY\r\n\f";
  Journal(fs::current_path() / "journal.sqlite").add(set);
}

std::vector<Command> commands() {
  // The lambdas that use this name capture it by copy, as they run long after this function has
  // returned.
  const std::string in = "in.prn";
  return {
      {"setup", "CDE.DAT", "out",
       [](const fs::path& file) {
         // This command line names no destination, so the test enters the destination's folder for
         // the run and then goes back, as the checks that follow use relative paths.
         const fs::path here = fs::current_path();
         fs::current_path(file.parent_path());
         const std::string report = run_sumforge_here({"setup", "Hillside Primary School", "--force"});
         fs::current_path(here);
         return report;
       }},
      {"print", "old.pdf", "out",
       [in](const fs::path& pdf) {
         write_file(in, "SHEET\r\n\f");
         return run_sumforge_here({"print", in, pdf.string()});
       }},
      {"print_png", "page-001.png", "out",
       [in](const fs::path& png) {
         write_file(in, "SHEET\r\n\f");
         // The command is given the folder and picks the page's file name itself; the obstacle
         // therefore stands at the name expected for the first page.
         return run_sumforge_here({"print", "--png", png.parent_path().string(), in});
       }},
      {"make", "old.pdf", "out",
       [](const fs::path& pdf) {
         return run_sumforge_here({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--owner", "Hillside",
                                   "-o", pdf.string()});
       }},
      {"make_keys", "old.pdf", "out",
       [](const fs::path& pdf) {
         // The sheets go to a file in the scratch folder, clear of the obstacle, so that what is
         // tested is the destination of --keys.
         return run_sumforge_here({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--owner", "Hillside",
                                   "-o", "sheets.prn", "--keys", pdf.string()});
       }},
      {"reprint", "old.pdf", "out",
       [](const fs::path& pdf) {
         // The journal file is new in each scratch folder, so the set recorded here is the one
         // that number 1 asks for.
         record_a_set();
         return run_sumforge_here({"reprint", "1", "-o", pdf.string()});
       }},
      {"suite", "old.pdf", "out",
       [](const fs::path& pdf) {
         // No command line is involved here: the printer is driven directly, and its fault is
         // turned into a report of the same form as the other entries give.
         try {
           auto printer = PdfPrinter::replacing(pdf, std::nullopt);
           printer->send("SHEET\r\n\f");
           printer->end_job();
         } catch (const RuntimeFault& fault) {
           return std::string(fault.what());
         }
         return std::string();
       }},
  };
}

TEST_P(FileWritingTest, WritesWholeOrRefusesAndKeepsWhatWasThere) {
  const auto& [command, kind] = GetParam();
  const fs::path folder = command.folder;
  const fs::path destination = folder / command.file;
  const fs::path victim = scratch_.path() / "victim";
  write_file(victim, "the teacher's marks");
  const std::string& refusal = kind.refusal;
  switch (kind.in_the_way) {
    case InTheWay::nothing:
      break;
    case InTheWay::old_file:
      write_file(destination, kOld);
      break;
    case InTheWay::link:
      // A writer that followed the link would overwrite the victim; the checks below expect the
      // link itself to give way to a regular file.
      fs::create_symlink(victim, destination);
      break;
    case InTheWay::dangling_link:
      fs::create_symlink(scratch_.path() / "nowhere", destination);
      break;
    case InTheWay::read_only:
      write_file(destination, kOld);
      // The folder stays writable, and a rename over a file asks only about the folder, so the
      // expected refusal has to come from looking at the file's own mode.
      fs::permissions(destination, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case InTheWay::directory:
      fs::create_directory(destination);
      break;
    case InTheWay::fifo:
      ASSERT_EQ(mkfifo(destination.c_str(), 0600), 0);
      break;
    case InTheWay::full_disk:
      if (!fill_disk_under(folder, destination)) GTEST_SKIP() << "no tmpfs can be mounted here";
      break;
  }
  const std::string report = command.run(destination);
  const bool refused = !refusal.empty();
  // Checked for every kind, not just the link, as no command has any business with this file.
  EXPECT_EQ(read_file(victim), "the teacher's marks");
  EXPECT_FALSE(fs::exists(scratch_.path() / "nowhere"));
  if (refused) {
    EXPECT_NE(report.find(refusal), std::string::npos) << report;
    EXPECT_NE(report.find(command.file), std::string::npos) << report;
  } else {
    EXPECT_EQ(report, "");
    // symlink_status does not follow links, so a link left in place fails here even when it leads
    // to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destination)));
    EXPECT_NE(read_file(destination), kOld);
    EXPECT_FALSE(read_file(destination).empty());
  }
  if (kind.in_the_way == InTheWay::read_only || kind.in_the_way == InTheWay::full_disk) {
    EXPECT_EQ(read_file(destination), kOld);
  }
  if (kind.in_the_way == InTheWay::directory) {
    EXPECT_TRUE(fs::is_directory(destination));
  }
  if (kind.in_the_way == InTheWay::fifo) {
    EXPECT_TRUE(fs::is_fifo(destination));
  }
  // Nothing half-made is left beside it.
  for (const auto& entry : fs::directory_iterator(folder)) {
    // A leading dot is taken as the mark of a temporary file, so one left behind by a success or
    // by a refusal fails the test.
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// Every command meets every obstacle: 7 commands and 8 kinds give 56 tests, with names such as
// "print_png_fifo". Labels and kind names must stay unique and hold only letters, digits and
// underscores, as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(EveryCommand, FileWritingTest, ::testing::Combine(::testing::ValuesIn(commands()),
                                                                          ::testing::ValuesIn(kinds())),
                         [](const auto& info) {
                           return std::get<0>(info.param).label + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace sumforge
