#include "printout/pdf_printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
#include <sstream>

#include "printout/test_support.h"
#include "runtime/runtime.h"
#include "runtime/testing/fake_platform.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  // Hidden names are listed too, so a leftover working file would show up in the comparisons.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// pdftotext's text of each page with blanks closed up, lines joined by "|".
std::vector<std::string> page_texts(const fs::path& pdf) {
  std::vector<std::string> pages;
  std::istringstream pages_in(run_program("pdftotext", {"-layout", pdf.string(), "-"}));
  for (std::string page; std::getline(pages_in, page, '\f');) {
    std::istringstream words_in(page);
    std::string text;
    // Line ends count as blanks here, so a page comes back as a single run of words, and a page
    // without text as an empty string.
    for (std::string word; words_in >> word;) text += (text.empty() ? "" : " ") + word;
    pages.push_back(text);
  }
  return pages;
}

class PdfPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"pdftotext", "pdfinfo"}) {
      // Stops the test before its body when a program is absent, so the cause is plain.
      ASSERT_TRUE(find_on_path(program)) << program << " is not on PATH: install poppler-utils";
    }
  }

  const fs::path& folder() const { return scratch_.path(); }

  ScratchDirectory scratch_;
};

TEST_F(PdfPrinterTest, JobBecomesItsPagesByRenameWhenItEnds) {
  fs::path pdf = folder() / "sheets.pdf";
  write_file(pdf, "the last set");
  auto printer = PdfPrinter::replacing(pdf, std::nullopt);
  printer->send("WORKSHEET\r\n\f");
  // The second form feed ejects a sheet without ink, which is why two pages are expected below and
  // not three.
  printer->send("KEY\r\n\f\f");
  // Until the job ends the old file stays whole, and the new one, drawn beside it, has no name.
  EXPECT_EQ(read_file(pdf), "the last set");
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"sheets.pdf"});

  printer->end_job();
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"sheets.pdf"});
  EXPECT_EQ(pdf_page_count(pdf), 2);
  EXPECT_EQ(page_texts(pdf), (std::vector<std::string>{"WORKSHEET", "KEY"}));
  EXPECT_EQ(printer->last_printout(), pdf.string());

  // The same printer takes another job, and its PDF replaces the first one whole instead of adding
  // to it.
  printer->send("NEXT SET\r\n\f");
  printer->end_job();
  EXPECT_EQ(page_texts(pdf), std::vector<std::string>{"NEXT SET"});
}

// The printer draws each page as its bytes end and writes the PDF as it goes: the file is byte for
// byte the PDF of the whole job's pages drawn at once, however the bytes arrive.
TEST_F(PdfPrinterTest, LongJobDrawnAsItArrivesIsThePdfOfAllItsPages) {
  setenv("SOURCE_DATE_EPOCH", "1766396280", 1);
  std::string stream;
  for (int page = 1; page <= 90; ++page) {
    stream += "\x1bMSHEET " + std::to_string(page) + "\x1bP\r\n";
    for (int line = 0; line < 40; ++line) stream += "  " + std::to_string(page * 100 + line) + " )4,716   ___\r\n";
    stream += page % 20 == 0 ? "\f\f" : "\f";  // a blank sheet now and then, left out of the PDF
  }
  const std::string title = "WHOLE NUMBER DIVISION - SHEET # 235";
  std::string whole;
  std::string error;
  ASSERT_EQ(render_pdf_to_memory(parse_printer_stream(stream), Paper::a4, whole, error, {title}),
            RenderStatus::written)
      << error;
  ASSERT_GT(whole.size(), 64u * 1024) << "the PDF should pass the size written at once";

  const fs::path pdf = folder() / "long.pdf";
  auto printer = PdfPrinter::replacing(pdf, "a4");
  printer->set_title(title);
  for (std::size_t at = 0; at < stream.size(); at += 7001) printer->send(std::string_view(stream).substr(at, 7001));
  printer->end_job();
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_TRUE(read_file(pdf) == whole) << "the printer's PDF differs from the pages drawn at once";
  EXPECT_EQ(pdf_page_count(pdf), 90);
}

TEST_F(PdfPrinterTest, JobCutShortKeepsWhatWasPrinted) {
  auto printer = PdfPrinter::replacing(folder() / "cut.pdf", std::nullopt);
  printer->send("PAGE ONE\r\n\fPAGE TWO, HALF");
  // No form feed came after the second page; ending the job is enough to bring out what stands on
  // it.
  printer->end_job();
  EXPECT_EQ(page_texts(folder() / "cut.pdf"), (std::vector<std::string>{"PAGE ONE", "PAGE TWO, HALF"}));
}

// The program's printed set ends on every way out of the driver, so what it printed is kept.
class ServicesWithPdfPrinter : public ServicesWrapper {
 public:
  // Only the printer calls are overridden, which puts a real PdfPrinter behind a fake platform.
  ServicesWithPdfPrinter(Services& target, PdfPrinter& printer) : ServicesWrapper(target), printer_(printer) {}
  void printer_send(std::string_view bytes) override { printer_.send(bytes); }
  void printer_end_job() override { printer_.end_job(); }
  std::string last_printout() const override { return printer_.last_printout(); }

 private:
  // Not owned, so the printer must outlive this object.
  PdfPrinter& printer_;
};

TEST_F(PdfPrinterTest, ProgramEndedByAFaultOrABreakKeepsWhatItPrinted) {
  struct Case {
    std::string name;
    std::function<void()> break_off;
    int status;
  };
  // The numbers are exit statuses: 1 for a fault, and 130 for a break, which is the shell's 128
  // plus signal 2.
  const std::vector<Case> cases = {
      {"fault", [] { throw RuntimeFault("Printer fault: paper out"); }, 1},
      {"break", [] { throw Interrupted{2}; }, 130},
  };
  for (const Case& one : cases) {
    fs::path pdf = folder() / (one.name + ".pdf");
    auto printer = PdfPrinter::replacing(pdf, std::nullopt);
    testing::FakePlatform fake;
    ServicesWithPdfPrinter services(fake, *printer);
    std::vector<ProgramEntry> programs = {{"WHOLE", [&](Runtime& runtime) {
                                             runtime.printer_write("MATH WORKSHEET");
                                             runtime.printer_write("\f");
                                             runtime.printer_write("ANSWER KEY");
                                             // Leaves by an exception in the middle of the second
                                             // page; the return after it is there for the lambda's
                                             // type.
                                             one.break_off();
                                             return Next::done();
                                           }}};
    std::ostringstream errors;
    // The test itself does not call end_job, so the PDF can have its name only if run_suite ended
    // the job on the way out. The printer is still alive at this point, so its destructor plays no
    // part.
    EXPECT_EQ(run_suite(programs, "WHOLE", {fake, services}, errors), one.status) << one.name;
    EXPECT_EQ(page_texts(pdf), (std::vector<std::string>{"MATH WORKSHEET", "ANSWER KEY"})) << one.name;
  }
}

TEST_F(PdfPrinterTest, JobWithoutPagesMakesNoFile) {
  // The empty string does not even start a job. The other one does, but blanks and line ends leave
  // no ink, so the file made for it is dropped.
  const std::vector<std::string> jobs = {"", "\r\n  \r\n"};
  for (const std::string& job : jobs) {
    auto replacing = PdfPrinter::replacing(folder() / "none.pdf", std::nullopt);
    auto numbered = PdfPrinter::numbered(folder(), std::nullopt, [] { return std::time_t{0}; });
    for (PdfPrinter* printer : {replacing.get(), numbered.get()}) {
      printer->send(job);
      printer->end_job();
      // Still empty, because last_printout is set only once a file has got its name.
      EXPECT_EQ(printer->last_printout(), "");
    }
    EXPECT_TRUE(names_in(folder()).empty()) << '"' << job << '"';
  }
}

TEST_F(PdfPrinterTest, PaperComesFromTheSetting) {
  struct Case {
    std::optional<std::string> setting;
    std::string size;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "612 x 792 pts (letter)"},
      {"", "612 x 792 pts (letter)"},
      {"Letter", "612 x 792 pts (letter)"},
      {"A4", "(A4)"},
  };
  for (const Case& one : cases) {
    // Each case writes over the PDF of the one before, so its size is read inside the loop.
    fs::path pdf = folder() / "paper.pdf";
    auto printer = PdfPrinter::replacing(pdf, one.setting);
    printer->send("A\f");
    printer->end_job();
    EXPECT_NE(run_program("pdfinfo", {pdf.string()}).find(one.size), std::string::npos) << one.size;
  }
}

TEST_F(PdfPrinterTest, UnknownPaperIsAPrinterFaultBeforeAnyPrinting) {
  try {
    PdfPrinter::replacing(folder() / "paper.pdf", "legal");
    ADD_FAILURE() << "legal paper was taken";
  } catch (const RuntimeFault& fault) {
    EXPECT_STREQ(fault.what(), "Printer fault: SUMFORGE_PAPER must be letter or a4, not \"legal\"");
  }
  EXPECT_TRUE(names_in(folder()).empty());
}

// A folder that is not there is a fault at once; one that goes while the suite runs, at the next
// set's first byte.
TEST_F(PdfPrinterTest, FolderThatCannotBeWrittenIsAPrinterFaultAtOnceOrAtTheFirstByte) {
  // An ordinary file standing where a folder is needed gives a different reason, "Not a
  // directory", from a folder that is missing.
  write_file(folder() / "a-file", "");
  struct Case {
    // Making the printer is what throws, so each case holds a function to be called inside the
    // try.
    std::function<std::unique_ptr<PdfPrinter>()> make;
    std::string message;
  };
  const fs::path missing = folder() / "missing" / "out.pdf";
  const fs::path in_a_file = folder() / "a-file" / "out.pdf";
  // A replacing printer names the PDF in its fault; a numbered one has no file name yet and names
  // the folder.
  const std::vector<Case> cases = {
      {[&] { return PdfPrinter::replacing(missing, std::nullopt); },
       "Printer fault: " + missing.string() + ": cannot write in its folder: No such file or directory"},
      {[&] { return PdfPrinter::replacing(in_a_file, std::nullopt); },
       "Printer fault: " + in_a_file.string() + ": cannot write in its folder: Not a directory"},
      {[&] { return PdfPrinter::numbered(folder() / "missing", std::nullopt, [] { return std::time_t{0}; }); },
       "Printer fault: " + (folder() / "missing").string() + ": cannot write in its folder: No such file or directory"},
  };
  for (const Case& one : cases) {
    try {
      one.make();
      ADD_FAILURE() << one.message << ": taken";
    } catch (const RuntimeFault& fault) {
      EXPECT_EQ(fault.what(), one.message);
    }
  }
  fs::create_directory(folder() / "going");
  auto printer = PdfPrinter::numbered(folder() / "going", std::nullopt, [] { return std::time_t{0}; });
  // The factory has already accepted the folder, so the fault has to come from opening it again at
  // the job's first byte.
  fs::remove(folder() / "going");
  EXPECT_THROW(printer->send("A"), RuntimeFault);
  // The job did not start, so ending it does nothing: no second fault and no printout.
  printer->end_job();
  EXPECT_EQ(printer->last_printout(), "");
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"a-file"});
}

// Anyone who may write in the folder may put links there, at any moment: none is written through,
// and none becomes the PDF. The worst moment is just before the set ends.
TEST_F(PdfPrinterTest, LinksPutInItsWayAreNeitherWrittenThroughNorPublished) {
  fs::path victim = folder() / "victim";
  write_file(victim, "the teacher's marks");
  fs::path pdf = folder() / "sheets.pdf";
  // One link stands at the destination before the printer is made; the loop below covers the names
  // that may appear during the job.
  fs::create_symlink(victim, pdf);
  auto printer = PdfPrinter::replacing(pdf, std::nullopt);
  printer->send("SHEET\r\n\f");
  for (const std::string& name : names_in(folder())) {
    if (name.front() != '.') continue;
    fs::create_symlink(victim, folder() / "swap");
    // rename puts the link over an existing name in one step. An unfinished file that showed under
    // a hidden name would be swapped for a link here, just before the job ends.
    fs::rename(folder() / "swap", folder() / name);
  }
  printer->end_job();
  EXPECT_EQ(read_file(victim), "the teacher's marks");
  // symlink_status does not follow links, so this holds only if the name is now a file of its own.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pdf)));
  EXPECT_EQ(page_texts(pdf), std::vector<std::string>{"SHEET"});
}

TEST_F(PdfPrinterTest, NameAtTheFileNameLimitWorks) {
  // 251 letters and ".pdf" make 255 bytes, the longest name usual Linux file systems take, so a
  // working name made by adding to this one would be refused.
  fs::path pdf = folder() / (std::string(251, 'n') + ".pdf");
  auto printer = PdfPrinter::replacing(pdf, std::nullopt);
  // The first job creates the file and the second replaces it; both must manage with the long
  // name.
  for (int job = 0; job < 2; ++job) {
    printer->send("LONG NAME\r\n\f");
    printer->end_job();
  }
  EXPECT_EQ(names_in(folder()), std::set<std::string>{pdf.filename().string()});
  EXPECT_EQ(page_texts(pdf), std::vector<std::string>{"LONG NAME"});
}

// As cp would refuse it; a PDF that nobody may write stays even for the superuser.
TEST_F(PdfPrinterTest, ReadOnlyPdfIsAPrinterFaultAndStaysAsItIs) {
  fs::path pdf = folder() / "locked.pdf";
  write_file(pdf, "last week's set");
  const std::string fault = "Printer fault: " + pdf.string() + ": Permission denied";
  // Replaces all the permission bits, leaving the file readable by everyone and writable by no
  // one.
  fs::permissions(pdf, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    PdfPrinter::replacing(pdf, std::nullopt);
    ADD_FAILURE() << "a read-only PDF was taken";
  } catch (const RuntimeFault& refused) {
    EXPECT_EQ(refused.what(), fault);
  }
  // Made read-only while the suite runs: refused at the next set's first byte.
  fs::permissions(pdf, fs::perms::owner_write, fs::perm_options::add);
  // The PDF is writable for this moment, so the factory takes it, and the refusal must come from
  // send.
  auto printer = PdfPrinter::replacing(pdf, std::nullopt);
  fs::permissions(pdf, fs::perms::owner_write, fs::perm_options::remove);
  try {
    printer->send("A\f");
    ADD_FAILURE() << "a read-only PDF was taken";
  } catch (const RuntimeFault& refused) {
    EXPECT_EQ(refused.what(), fault);
  }
  // The refused job is not open, so this has nothing to write and the old PDF stays.
  printer->end_job();
  EXPECT_EQ(read_file(pdf), "last week's set");
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"locked.pdf"});
}

class NumberedPdfTest : public PdfPrinterTest {
 protected:
  void SetUp() override {
    PdfPrinterTest::SetUp();
    // File names use local time, so the zone is fixed to make them the same on every machine.
    // tzset is called because localtime_r need not look at TZ by itself.
    setenv("TZ", "UTC", 1);
    tzset();
  }

  std::unique_ptr<PdfPrinter> printer() {
    // The clock reads now_ through the fixture each time a job starts, so changing now_ moves the
    // time of later jobs.
    auto made = PdfPrinter::numbered(folder(), std::nullopt, [this] { return now_; });
    made->program_started("WHOLE");
    return made;
  }

  static void print_set(PdfPrinter& printer, std::string_view text) {
    printer.send(text);
    // Ends the line and the page, so even an empty text finishes a page already begun by an
    // earlier send.
    printer.send("\r\n\f");
    printer.end_job();
  }

  std::time_t now_ = 1'797'932'280;  // 2026-12-22 09:38:00 UTC
};

TEST_F(NumberedPdfTest, EachSetGetsANewFileNamedByTimeAndProgram) {
  // The plain name is taken before the first job, so FIRST gets -2 and SAME SECOND, in the same
  // second, gets -3.
  write_file(folder() / "sumforge-20261222-093800-WHOLE.pdf", "the teacher's own");
  auto suite = printer();
  print_set(*suite, "FIRST");
  print_set(*suite, "SAME SECOND");
  suite->program_started("PTADDSUB");
  // Both parts of the name change: 61 seconds on is 09:39:01, and the program is now PTADDSUB.
  // With that name free, no number is added.
  now_ += 61;
  print_set(*suite, "LATER");

  EXPECT_EQ(read_file(folder() / "sumforge-20261222-093800-WHOLE.pdf"), "the teacher's own");
  EXPECT_EQ(page_texts(folder() / "sumforge-20261222-093800-WHOLE-2.pdf"), std::vector<std::string>{"FIRST"});
  EXPECT_EQ(page_texts(folder() / "sumforge-20261222-093800-WHOLE-3.pdf"), std::vector<std::string>{"SAME SECOND"});
  EXPECT_EQ(page_texts(folder() / "sumforge-20261222-093901-PTADDSUB.pdf"), std::vector<std::string>{"LATER"});
  EXPECT_EQ(names_in(folder()).size(), 4u);
  EXPECT_EQ(suite->last_printout(), (folder() / "sumforge-20261222-093901-PTADDSUB.pdf").string());
}

TEST_F(NumberedPdfTest, TwoSuitesPrintingAtOnceNeverShareAName) {
  auto one = printer();
  auto other = printer();
  // Both jobs start in the same second under the same program, so both will first be offered the
  // same name.
  one->send("ONE");
  other->send("OTHER");
  // Until a set is whole it shows no name at all, not even an empty file.
  EXPECT_TRUE(names_in(folder()).empty());
  // The order of ending decides, not the order of starting: other ends first and gets the plain
  // name, and one finds it taken and goes on to -2.
  print_set(*other, "");
  print_set(*one, "");
  EXPECT_EQ(other->last_printout(), (folder() / "sumforge-20261222-093800-WHOLE.pdf").string());
  EXPECT_EQ(one->last_printout(), (folder() / "sumforge-20261222-093800-WHOLE-2.pdf").string());
  EXPECT_EQ(page_texts(one->last_printout()), std::vector<std::string>{"ONE"});
  EXPECT_EQ(page_texts(other->last_printout()), std::vector<std::string>{"OTHER"});
}

TEST_F(NumberedPdfTest, JobNeverEndedLeavesNoFileBehind) {
  // The printer is a temporary, destroyed at the end of this statement with its job still open, so
  // the destructor has to clear up.
  printer()->send("CUT OFF");
  EXPECT_TRUE(names_in(folder()).empty());
}

}  // namespace
}  // namespace sumforge
