/*
 * Drives run_print_command in-process, feeding it argument lists and stream files and judging the
 * exit status, the text on both streams and the files left behind. A shared fixture supplies run,
 * which stores the two outputs for later checks, and paths inside a scratch directory.
 * Parameterized suites derive from it, so each table row becomes a separately named test with its
 * own fixture. Page counts and paper sizes are read back from the finished PDF, not from the page
 * model.
 */
#include "printout/print_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "printout/printer_stream.h"
#include "printout/test_support.h"

namespace sumforge {
namespace {

class PrintCommand : public testing::Test {
 protected:
  // Each call replaces out_ and errors_, so check them before running again. The setting is passed
  // as a value, which keeps SUMFORGE_PAPER in the environment out of the test.
  int run(std::vector<std::string> arguments, std::optional<std::string> paper_setting = std::nullopt) {
    std::ostringstream out;
    std::ostringstream errors;
    int status = run_print_command(arguments, paper_setting, out, errors);
    out_ = out.str();
    errors_ = errors.str();
    return status;
  }

  std::string file(std::string_view name) const { return (scratch_.path() / name).string(); }

  // The name is fixed, so a second call in one test overwrites the first stream.
  std::string input_with(std::string_view stream) const {
    std::string input = file("in.prn");
    write_file(input, stream);
    return input;
  }

  ScratchDirectory scratch_;
  std::string out_;
  std::string errors_;
};

TEST_F(PrintCommand, HelpExplainsTheUseOnStandardOutput) {
  EXPECT_EQ(run({"--help"}), kExitWritten);
  EXPECT_NE(out_.find("Usage: sumforge-print"), std::string::npos);
  EXPECT_NE(out_.find("--paper"), std::string::npos);
  EXPECT_NE(out_.find("--png"), std::string::npos);
  EXPECT_EQ(errors_, "");
}

TEST_F(PrintCommand, WritesThePdfAndAPictureOfEachPage) {
  // Each form feed ends a page and the last one opens no third, so two pages are expected.
  std::string input = input_with("3 + 4 = ___\r\n\fNAME\r\n\f");
  ASSERT_EQ(run({input, file("out.pdf"), "--png", file("previews")}), kExitWritten) << errors_;
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(pdf_page_count(file("out.pdf")), 2);
  EXPECT_TRUE(std::filesystem::exists(file("previews/page-001.png")));
  EXPECT_TRUE(std::filesystem::exists(file("previews/page-002.png")));
}

TEST_F(PrintCommand, NothingToPrintIsSaidAndWritesNoFile) {
  // Blank lines, bare form feeds and an empty file all lack ink; the previews folder must not
  // appear either, since rendering is never reached.
  for (std::string_view stream : {"\r\n\r\n", "\f\f\f", ""}) {
    std::string input = input_with(stream);
    EXPECT_EQ(run({input, file("out.pdf"), "--png", file("previews")}), kExitWritten) << errors_;
    EXPECT_EQ(out_, "sumforge-print: " + input + ": nothing to print, no file written\n");
    EXPECT_EQ(errors_, "");
    EXPECT_FALSE(std::filesystem::exists(file("out.pdf")));
    EXPECT_FALSE(std::filesystem::exists(file("previews")));
  }
}

// One line of 64 MB: only its first characters print, and the pages stay few.
TEST_F(PrintCommand, AHugeLinePrintsItsStart) {
  // 64 << 20 is 67,108,864 characters. END goes on the next line, and a count of one page shows
  // that the long line did not spill onto further pages.
  std::string input = input_with(std::string(64 << 20, 'A') + "\r\nEND\r\n");
  ASSERT_EQ(run({input, file("out.pdf")}), kExitWritten) << errors_;
  EXPECT_EQ(pdf_page_count(file("out.pdf")), 1);
}

TEST_F(PrintCommand, AStreamOfMorePagesThanAPrintoutHoldsFailsAndWritesNothing) {
  // One form feed past the limit. The expected text below spells out 50000, so it must change
  // together with kPageLimit.
  std::string input = input_with("A" + std::string(PrinterStreamParser::kPageLimit + 1, '\f'));
  EXPECT_EQ(run({input, file("out.pdf")}), kExitFailed);
  EXPECT_EQ(errors_, "sumforge-print: " + input + " is too large to print: more than 50000 pages\n");
  EXPECT_FALSE(std::filesystem::exists(file("out.pdf")));
}

TEST_F(PrintCommand, AnUnwritableOutputFails) {
  // The PDF's parent folder is not made for it, unlike the --png directory, so the write fails.
  std::string pdf = file("missing/out.pdf");
  EXPECT_EQ(run({input_with("A\f"), pdf}), kExitFailed);
  EXPECT_NE(errors_.find(pdf), std::string::npos) << errors_;
}

struct UnreadableCase {
  std::string name;
  std::string input;  // in the scratch folder
};

class UnreadableInput : public PrintCommand, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableInput, FailsNamingTheFile) {
  // Made for both cases, though only one names it. On Linux a folder can open as a stream and then
  // fail on reading, so the rows reach the error by different routes.
  std::filesystem::create_directory(file("folder"));
  std::string input = file(GetParam().input);
  EXPECT_EQ(run({input, file("out.pdf")}), kExitFailed);
  EXPECT_NE(errors_.find("cannot read " + input), std::string::npos) << errors_;
  EXPECT_FALSE(std::filesystem::exists(file("out.pdf")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnreadableInput,
                         testing::Values(UnreadableCase{"missing", "missing.prn"},
                                         UnreadableCase{"folder", "folder"}),
                         [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

struct BadArgumentsCase {
  std::string name;
  std::vector<std::string> arguments;
  std::optional<std::string> paper_setting;
  std::string says;
};

class BadArguments : public PrintCommand, public testing::WithParamInterface<BadArgumentsCase> {};

// The input file does not exist either: arguments are checked before anything is read.
TEST_P(BadArguments, AreRefusedBeforeAnythingIsRead) {
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    // Only names ending in .prn or .pdf move into the scratch directory; options and paper names
    // such as legal must reach the command unaltered.
    arguments.push_back(argument.ends_with(".prn") || argument.ends_with(".pdf") ? file(argument) : argument);
  }
  EXPECT_EQ(run(arguments, GetParam().paper_setting), kExitBadArguments);
  EXPECT_TRUE(errors_.starts_with("sumforge-print: ")) << errors_;
  EXPECT_NE(errors_.find(GetParam().says), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("--help"), std::string::npos) << errors_;
  EXPECT_EQ(out_, "");
}

// Rows with a missing value put the option last, because elsewhere the next word would become its
// value: --paper in.prn would ask for a paper called in.prn.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArguments,
    testing::Values(
        BadArgumentsCase{"none", {}, std::nullopt, "no input file"},
        BadArgumentsCase{"no_output", {"in.prn"}, std::nullopt, "no output"},
        BadArgumentsCase{"too_many_files", {"in.prn", "a.pdf", "b.pdf"}, std::nullopt, "too many"},
        BadArgumentsCase{"unknown_option", {"--colour", "in.prn", "out.pdf"}, std::nullopt, "--colour"},
        BadArgumentsCase{"paper_without_name", {"in.prn", "out.pdf", "--paper"}, std::nullopt, "--paper"},
        BadArgumentsCase{"png_without_folder", {"in.prn", "--png"}, std::nullopt, "--png"},
        BadArgumentsCase{"unknown_paper", {"--paper", "legal", "in.prn", "out.pdf"}, std::nullopt, "legal"},
        BadArgumentsCase{"unknown_paper_setting", {"in.prn", "out.pdf"}, "tabloid", "SUMFORGE_PAPER"}),
    [](const testing::TestParamInfo<BadArgumentsCase>& info) { return info.param.name; });

struct PaperChoiceCase {
  std::string name;
  std::vector<std::string> options;
  std::optional<std::string> paper_setting;
  std::string page_size;  // as pdfinfo names it
};

class PaperChoice : public PrintCommand, public testing::WithParamInterface<PaperChoiceCase> {};

TEST_P(PaperChoice, OptionBeatsSettingBeatsLetter) {
  std::vector<std::string> arguments = GetParam().options;
  arguments.push_back(input_with("A\f"));
  arguments.push_back(file("out.pdf"));
  ASSERT_EQ(run(arguments, GetParam().paper_setting), kExitWritten) << errors_;
  // pdfinfo prints the recognised paper in brackets after the dimensions, and the brackets keep
  // the match to that name.
  EXPECT_NE(run_program("pdfinfo", {file("out.pdf")}).find(GetParam().page_size), std::string::npos);
}

// The last row sets a4 and asks for Letter, so letter can come out only if the option wins. The
// capitals in A4 and Letter check that those spellings are accepted too.
INSTANTIATE_TEST_SUITE_P(
    Papers, PaperChoice,
    testing::Values(PaperChoiceCase{"default", {}, std::nullopt, "(letter)"},
                    PaperChoiceCase{"empty_setting", {}, "", "(letter)"},
                    PaperChoiceCase{"setting", {}, "A4", "(A4)"},
                    PaperChoiceCase{"option", {"--paper", "a4"}, std::nullopt, "(A4)"},
                    PaperChoiceCase{"option_over_setting", {"--paper", "Letter"}, "a4", "(letter)"}),
    [](const testing::TestParamInfo<PaperChoiceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sumforge
