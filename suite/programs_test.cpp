// The suite as a whole against hostile input: names that chain_program must not start, values of
// the shared block that PTMULDIV must refuse, and CDE.DAT bytes that must reach neither the
// terminal nor the printer as controls.
#include "suite/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "frame/testing/printed_sheet.h"
#include "ptaddsub/ptaddsub.h"
#include "ptmuldiv/ptmuldiv.h"
#include "runtime/cp437.h"
#include "runtime/testing/fake_platform.h"
#include "whole/whole.h"

namespace sumforge {
namespace {

using testing::FakePlatform;

// The suite's five programs and one more that starts the suite by doing `first_steps`.
struct SuiteWithStarter {
  explicit SuiteWithStarter(std::function<Next(Runtime&)> first_steps) {
    programs.assign(suite_programs().begin(), suite_programs().end());
    programs.push_back({"STARTER", std::move(first_steps)});
  }
  int run(FakePlatform& fake) {
    std::ostringstream report;
    int status = run_suite(programs, "STARTER", fake, report);
    errors = report.str();
    return status;
  }
  std::vector<ProgramEntry> programs;
  std::string errors;
};

TEST(ChainProgram, StartsNoProgramOutsideTheSuite) {
  const std::string names[] = {"../bin/sh", "/bin/sh",         "sh",      "menu",
                               "MENU.EXE",  "MENU ",           " MENU",   std::string("MENU\0x", 6),
                               "",          "TITLEPG/../MENU", "STARTER2"};
  for (const std::string& name : names) {
    FakePlatform fake;
    SuiteWithStarter suite([&](Runtime& runtime) { return runtime.chain_program(name); });
    EXPECT_EQ(suite.run(fake), 1) << name;
    EXPECT_EQ(suite.errors, "STARTER: Program not found: " + printable(name) + "\n");
    EXPECT_EQ(fake.programs_started, std::vector<std::string>{"STARTER"}) << name;
    EXPECT_EQ(fake.restores, 1) << name;
  }
}

// The screen as the suite found it: not even cleared to the worksheet's blue.
bool untouched(const ScreenModel& screen) {
  const ScreenModel fresh;
  return screen.row_text(1) == fresh.row_text(1) && screen.cell(1, 1) == fresh.cell(1, 1) &&
         screen.cell(kScreenRows, kScreenColumns) == fresh.cell(kScreenRows, kScreenColumns);
}

TEST(SharedBlock, PtmuldivStartsOnlyWithMultiplyOrDivide) {
  int value = 0;
  SuiteWithStarter suite([&value](Runtime& runtime) {
    runtime.shared_block() = static_cast<std::int16_t>(value);
    return runtime.chain_program("PTMULDIV");
  });
  for (value = 3; value <= 4; ++value) {
    FakePlatform fake;
    suite.run(fake);
    // It goes on to its first question, where the keys run out.
    EXPECT_EQ(suite.errors, "PTMULDIV: End of keyboard input\n") << value;
    EXPECT_NE(fake.screen.row_text(4).find("Digits of the first number"), std::string::npos) << value;
  }
  // One machine for all the refused values (a refusal leaves nothing on it to clear away).
  FakePlatform fake;
  int runs = 0;
  for (value = std::numeric_limits<std::int16_t>::min(); value <= std::numeric_limits<std::int16_t>::max(); ++value) {
    if (value == 3 || value == 4) continue;
    ASSERT_EQ(suite.run(fake), 1) << value;
    ASSERT_EQ(suite.errors, "PTMULDIV: start it from PTADDSUB (operation 3 or 4)\n") << value;
    ASSERT_EQ(fake.restores, ++runs) << value;
  }
  EXPECT_TRUE(untouched(fake.screen));
  EXPECT_EQ(fake.printed, "");
}

// Owner lines that try to reach the terminal or the printer: escape sequences, other control
// bytes, invalid UTF-8, and UTF-8 characters that code page 437 holds at a control byte's place
// (the arrow at ESC's, the female sign at FF's).
std::vector<std::string> hostile_owner_lines() {
  std::vector<std::string> lines = {
      "12345678\x1b]0;PWNED\x07\x1b[2J\x1b[31mRED",
      "12345678\2332J\302\2332J\377\376",
      "12345678\xe2\x86\x90[2J \xe2\x99\x80 \xe2\x8c\x82 \xe2\x98\xba",
  };
  for (int byte = 0; byte < 256; ++byte) lines.push_back("12345678<" + std::string(1, static_cast<char>(byte)) + ">");
  return lines;
}

bool is_terminal_control(char32_t glyph) { return glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0); }

// Every program that reads CDE.DAT reads it before it draws: without it, the program ends with the
// one report, nothing shown and the screen model not even cleared.
TEST(OwnerFile, AProgramWithoutItEndsBeforeAnythingIsDrawn) {
  for (const std::string name : {"TITLEPG", "WHOLE", "PTADDSUB", "PTMULDIV"}) {
    SCOPED_TRACE(name);
    FakePlatform fake;
    fake.files.clear();
    fake.type("1\r");
    SuiteWithStarter suite([&name](Runtime& runtime) {
      runtime.shared_block() = 3;
      return runtime.chain_program(name);
    });
    EXPECT_EQ(suite.run(fake), 1);
    EXPECT_EQ(suite.errors, name + ": File not found: CDE.DAT\nMake one with: sumforge setup \"Your school\"\n");
    EXPECT_TRUE(untouched(fake.screen));
    EXPECT_EQ(fake.restores, 1);

    FakePlatform direct;
    direct.files.clear();
    Runtime runtime(direct, name);
    runtime.shared_block() = 3;
    const ScreenModel before = runtime.screen();
    const auto entry = std::ranges::find(suite_programs(), name, &ProgramEntry::name);
    ASSERT_NE(entry, suite_programs().end());
    EXPECT_THROW((void)entry->run(runtime), RuntimeFault);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        ASSERT_EQ(runtime.screen().cell(row, column), before.cell(row, column)) << row << "," << column;
      }
    }
  }
}

TEST(TerminalInjection, OwnerLineBytesAreCellsShownAsGlyphs) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_FALSE(is_terminal_control(cp437_to_unicode(static_cast<std::uint8_t>(byte)))) << byte;
  }
  FakePlatform fake;
  fake.files["CDE.DAT"] = "12345678\x1b]0;PWNED\x07\x1b[2J\r\n";
  fake.type("\r");
  testing::run_program(fake, suite_programs(), "TITLEPG");
  const std::string row = fake.screen.row_text(17);
  EXPECT_NE(row.find("12345678\x1b]0;PWNED\x07\x1b[2J"), std::string::npos) << row;
  EXPECT_NE(fake.screen.row_text(13).find("SUMFORGE 2.1"), std::string::npos) << "the title page still stands";
}

// A worksheet run from its first program with an owner line, to the return to MENU.
struct WorksheetRun {
  std::string program;
  std::string keys;
};

TEST(PrinterInjection, NoByteOfTheOwnerLineReachesThePrinterAsAControl) {
  const WorksheetRun runs[] = {
      {"WHOLE", "12\r1\r3\r "},
      {"PTADDSUB", "12\r1\r1\r3\r "},
      {"PTADDSUB", "32\r1\r3\r1\r "},  // handed over to PTMULDIV
  };
  for (const WorksheetRun& run : runs) {
    for (const std::string& owner_line : hostile_owner_lines()) {
      SCOPED_TRACE(::testing::Message() << run.program << " " << run.keys[0] << ", owner line "
                                        << ::testing::PrintToString(owner_line));
      FakePlatform fake;
      fake.files["CDE.DAT"] = owner_line + "\r\n";
      fake.type(run.keys);
      ASSERT_EQ(testing::run_program(fake, suite_programs(), run.program).stopped_at, "MENU");
      const testing::PrintedLines printed = testing::split_lines(fake.printed);
      ASSERT_EQ(printed.unended, "");
      // The printer's controls are the frame's own: line ends, form feeds and pitch codes, each
      // on a line of its own.
      for (const std::string& line : printed.lines) {
        if (line == "\x0c" || line == "\x1bM" || line == "\x1bP") continue;
        for (char c : line) {
          auto byte = static_cast<unsigned char>(c);
          ASSERT_TRUE(byte >= 32 && byte != 127) << "byte " << int{byte} << " in " << ::testing::PrintToString(line);
        }
      }
      // Printable bytes print as they are; the heading line is not dropped.
      const std::string& heading = printed.lines.at(1);
      const auto byte = static_cast<unsigned char>(owner_line[9]);
      if (owner_line.size() == 11 && byte > ' ' && byte != ',' && byte != 127) {
        ASSERT_EQ(heading, std::string(38, ' ') + owner_line.substr(8));
      }
    }
  }
}

using frame::Operation;

// A set printed headless and the same set printed interactively: the program started, its keys
// from the operation choice to the space bar, the description and the parameters.
struct SamePrintedSet {
  const char* what;
  const char* started;
  const char* keys;
  const frame::WorksheetProgram& (*description)();
  frame::WorksheetParameters parameters;
};

// The interactive run journals its set as it printed it, and those are the headless run's bytes.
TEST(HeadlessPrinting, PrintsTheBytesOfTheInteractiveRunWithTheSameSeedAndAnswers) {
  const SamePrintedSet cases[] = {
      {"whole add", "WHOLE", "13\r2\r15\r ", whole::description, {Operation::add, 3, 2, 0, 15}},
      {"whole subtract", "WHOLE", "24\r4\r51\r ", whole::description, {Operation::subtract, 4, 4, 0, 51}},
      {"whole multiply", "WHOLE", "32\r1\r3\r ", whole::description, {Operation::multiply, 2, 1, 0, 3}},
      {"whole divide", "WHOLE", "44\r2\r99\r ", whole::description, {Operation::divide, 4, 2, 0, 99}},
      {"decimal add", "PTADDSUB", "12\r2\r3\r48\r ", ptaddsub::description, {Operation::add, 2, 2, 3, 48}},
      {"decimal subtract", "PTADDSUB", "24\r1\r2\r12\r ", ptaddsub::description, {Operation::subtract, 4, 1, 2, 12}},
      {"decimal multiply, handed over",
       "PTADDSUB",
       "34\r3\r27\r3\r ",
       ptmuldiv::description,
       {Operation::multiply, 4, 3, 3, 27}},
      {"decimal divide, handed over",
       "PTADDSUB",
       "43\r2\r99\r2\r ",
       ptmuldiv::description,
       {Operation::divide, 3, 2, 2, 99}},
  };
  for (const SamePrintedSet& c : cases) {
    for (std::int64_t seed : {std::int64_t{0}, std::int64_t{417}, std::int64_t{-1'000'000'007}}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", seed " << seed);
      FakePlatform fake;
      fake.settings["SUMFORGE_SEED"] = std::to_string(seed);
      fake.type(c.keys);
      ASSERT_EQ(testing::run_program(fake, suite_programs(), c.started).stopped_at, "MENU");
      ASSERT_TRUE(frame::accepts(c.description().rules, c.parameters));

      const frame::HeadlessSet set = frame::print_headless(c.description(), c.parameters, "TEST SCHOOL", seed);
      EXPECT_EQ(set.bytes, fake.printed);
      const PrintedSet journaled{.program = std::string(c.description().name),
                                 .parameters = c.parameters,
                                 .seed = seed,
                                 .sheet = set.sheet_number,
                                 .owner = "TEST SCHOOL",
                                 .destination = "PRINTER",
                                 .printed = fake.printed,
                                 .key_offset = set.key_offset};
      EXPECT_EQ(fake.journaled, std::vector<PrintedSet>{journaled});
      const std::string_view bytes = set.bytes;
      EXPECT_TRUE(bytes.substr(0, set.key_offset).ends_with("\x0c\r\n")) << "the worksheet's last form feed";
      const testing::PrintedLines key = testing::split_lines(bytes.substr(set.key_offset));
      ASSERT_GE(key.lines.size(), 4u);
      EXPECT_EQ(key.lines[0], "");
      EXPECT_NE(key.lines[1].find("ANSWER KEY - "), std::string::npos);
      EXPECT_EQ(testing::read_printed_number(key.lines[3].substr(7))->units, set.sheet_number);
    }
  }
}

// A fault ends the set where the printer stopped taking bytes: the journal keeps the bytes it took,
// marked unfinished, and the key offset only once the key had begun.
TEST(Journal, APrinterFaultJournalsTheSetUnfinishedWithTheBytesSoFar) {
  const frame::HeadlessSet whole_set =
      frame::print_headless(whole::description(), {Operation::divide, 4, 2, 0, 99}, "TEST SCHOOL", 417);
  struct Case {
    const char* what;
    std::size_t fails_after;
    std::size_t key_offset;  // in the bytes journaled
  } cases[] = {
      {"in the worksheet", whole_set.key_offset / 2, 0},
      {"in the key", whole_set.key_offset + 200, whole_set.key_offset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.settings["SUMFORGE_SEED"] = "417";
    fake.printer_fails_after = c.fails_after;
    fake.type("44\r2\r99\r ");
    ASSERT_EQ(testing::run_program(fake, suite_programs(), "WHOLE").status, 1);
    ASSERT_EQ(fake.journaled.size(), 1u);
    const PrintedSet& journaled = fake.journaled[0];
    EXPECT_FALSE(journaled.finished);
    EXPECT_EQ(journaled.sheet, whole_set.sheet_number);
    // What the printer took, up to the send it faulted in.
    EXPECT_TRUE(fake.printed.starts_with(journaled.printed));
    EXPECT_GT(journaled.printed.size(), c.fails_after - 100);
    EXPECT_EQ(journaled.key_offset, c.key_offset ? c.key_offset : journaled.printed.size());
  }
}

TEST(Journal, AJournalThatFailsCostsNoPrintoutAndMenuSaysSo) {
  FakePlatform fake;
  fake.settings["SUMFORGE_SEED"] = "417";
  fake.journal_fails = true;
  fake.type("13\r2\r15\r q");
  ASSERT_EQ(testing::run_program(fake, suite_programs(), "WHOLE", {}).status, 0);
  EXPECT_EQ(fake.printed,
            frame::print_headless(whole::description(), {Operation::add, 3, 2, 0, 15}, "TEST SCHOOL", 417).bytes);
  EXPECT_EQ(fake.screen.row_text(23).substr(0, 45), " Last printout: PRINTER (not in the journal) ");
  EXPECT_EQ(fake.screen.row_text(23).find_first_not_of(' ', 45), std::string::npos);
}

// What the questions accept is what the rules accept, for anything else that takes parameters.
TEST(ParameterRules, AcceptExactlyWhatTheQuestionsAccept) {
  struct Case {
    const char* what;
    const frame::WorksheetProgram& (*description)();
    frame::WorksheetParameters parameters;
    bool accepted;
  } cases[] = {
      {"whole, the largest", whole::description, {Operation::divide, 4, 4, 0, 99}, true},
      {"whole, decimal places", whole::description, {Operation::add, 3, 2, 1, 12}, false},
      {"whole, second digits above the first", whole::description, {Operation::add, 2, 3, 0, 12}, false},
      {"whole, one first digit", whole::description, {Operation::add, 1, 1, 0, 12}, false},
      {"whole, five first digits", whole::description, {Operation::add, 5, 1, 0, 12}, false},
      {"whole, a count not a multiple of 3", whole::description, {Operation::add, 3, 2, 0, 13}, false},
      {"whole, 102 problems", whole::description, {Operation::add, 3, 2, 0, 102}, false},
      {"decimals, 3 places with 2 digits", ptaddsub::description, {Operation::add, 2, 2, 3, 3}, true},
      {"decimals, 3 places with 3 digits", ptaddsub::description, {Operation::subtract, 3, 1, 3, 3}, false},
      {"decimals, no places", ptaddsub::description, {Operation::add, 2, 2, 0, 3}, false},
      {"decimal product, second digits as many as the first",
       ptmuldiv::description,
       {Operation::multiply, 3, 3, 1, 3},
       false},
      {"decimal product, 3 places", ptmuldiv::description, {Operation::multiply, 4, 3, 3, 99}, true},
      {"decimal quotient, 3 places", ptmuldiv::description, {Operation::divide, 4, 3, 3, 99}, false},
      {"decimal quotient, 2 places", ptmuldiv::description, {Operation::divide, 2, 1, 2, 3}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::accepts(c.description().rules, c.parameters), c.accepted) << c.what;
}

}  // namespace
}  // namespace sumforge
