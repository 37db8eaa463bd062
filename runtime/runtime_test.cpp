#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/testing/fake_platform.h"

namespace sumforge {
namespace {

using testing::FakePlatform;
using testing::kBackspace;
using testing::kF5;

// Each test gets a fixture of its own, so it starts with an empty key script and a new screen;
// tests that never call screen_locate count on the cursor starting at row 1, column 1.
class RuntimeTest : public ::testing::Test {
 protected:
  // Rows and columns count from 1 as in screen_locate, while substr counts from 0, hence the
  // column less 1. A length that runs past column 80 is cut short, so the comparison then fails on
  // length.
  std::string text_at(int row, int column, int length) const {
    return runtime.screen().row_text(row).substr(static_cast<std::size_t>(column - 1),
                                                 static_cast<std::size_t>(length));
  }

  // Must stay declared before `runtime`: members are built in this order and destroyed in reverse,
  // and the Runtime holds references into the platform for its whole life.
  FakePlatform platform;
  Runtime runtime{platform, "WHOLE"};
};

// Line input.

TEST_F(RuntimeTest, LineInputEchoesTheLineAndEndsIt) {
  runtime.screen_locate(9, 60);
  platform.type("4");
  // A moment with no key waiting in the middle of the number: line_input has to go on waiting and
  // not take the pause for the end of the line.
  platform.no_key();
  platform.type("2\r");
  InputValue value = runtime.line_input("N = ", InputKind::real);
  EXPECT_EQ(value.number, 42);
  // The prompt takes columns 60 to 63 and the digits 64 and 65; the seventh character checks that
  // nothing was written after them.
  EXPECT_EQ(text_at(9, 60, 7), "N = 42 ");
  EXPECT_EQ(runtime.screen().cursor_row(), 10);
  EXPECT_EQ(runtime.screen().cursor_column(), 1);
}

TEST_F(RuntimeTest, BackspaceRemovesTypedCharactersButNotThePrompt) {
  runtime.screen_locate(5, 60);
  // What has been typed goes: nothing, 1, 12, 1, 13, 1, nothing, nothing, 4. The first Backspace
  // and the last one meet an empty input and must leave the prompt alone.
  platform.type(kBackspace + "12" + kBackspace + "3" + kBackspace + kBackspace + kBackspace + "4\r");
  EXPECT_EQ(runtime.line_input("# = ", InputKind::integer).number, 4);
  EXPECT_EQ(text_at(5, 60, 7), "# = 4  ");
}

TEST_F(RuntimeTest, KeysThatAreNotCharactersAreNotTyped) {
  platform.press(kF5);
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, the 5 would become part of the escape and no digit would be typed.
  platform.type(
      "\x01"
      "5\r");
  EXPECT_EQ(runtime.line_input("# = ", InputKind::integer).number, 5);
  EXPECT_EQ(text_at(1, 1, 6), "# = 5 ");
}

TEST_F(RuntimeTest, InputStopsAtColumn80) {
  runtime.screen_locate(3, 75);
  // The prompt fills columns 75 and 76, which leaves 77 to 80 for four characters. The keys 5 to 0
  // are dropped, but RETURN still ends the input.
  platform.type("1234567890\r");
  EXPECT_EQ(runtime.line_input("? ", InputKind::text).text, "1234");
  EXPECT_EQ(text_at(3, 75, 6), "? 1234");
  EXPECT_EQ(text_at(4, 1, 6), std::string(6, ' '));
  // Row 4 and not 5: a line filled up to column 80 is ended once, not once by the full row and
  // again by RETURN.
  EXPECT_EQ(runtime.screen().cursor_row(), 4);
  EXPECT_EQ(runtime.screen().cursor_column(), 1);
}

TEST_F(RuntimeTest, TextKindKeepsTheLineAsTyped) {
  platform.type(" Hello, world \r\r");
  EXPECT_EQ(runtime.line_input("", InputKind::text).text, " Hello, world ");
  EXPECT_EQ(runtime.line_input("", InputKind::text).text, "");
}

struct AcceptedCase {
  InputKind kind;
  std::string typed;
  double expected;
};

TEST_F(RuntimeTest, NumbersThatConvertAreAccepted) {
  // Covers both ends of the 16-bit range, blanks around a number, and empty or blank input, which
  // counts as 0 and is not refused.
  const AcceptedCase kCases[] = {
      {InputKind::integer, "3", 3},         {InputKind::integer, "  3 ", 3}, {InputKind::integer, "-32768", -32768},
      {InputKind::integer, "32767", 32767}, {InputKind::integer, "", 0},     {InputKind::integer, "   ", 0},
      {InputKind::real, "4.5", 4.5},        {InputKind::real, "-3", -3},     {InputKind::real, ".5", 0.5},
      {InputKind::real, " 99 ", 99},        {InputKind::real, "", 0},
  };
  for (const auto& c : kCases) {
    platform.type(c.typed + "\r");
    EXPECT_EQ(runtime.line_input("N = ", c.kind).number, c.expected) << '"' << c.typed << '"';
    // Only one line is scripted for each case, so the keys must be used up exactly, RETURN
    // included; a second question would find no answer waiting.
    EXPECT_FALSE(platform.keys_left()) << '"' << c.typed << "\" was asked again";
  }
}

struct RefusedCase {
  InputKind kind;
  std::string typed;
};

// The refused text goes, the prompt comes back where it stood, and the next answer is read there.
TEST_F(RuntimeTest, NumbersThatDoNotConvertAreWipedAndAskedAgainInPlace) {
  // The integer refusals include fractions, a blank between digits, a sign alone and values just
  // outside -32768 to 32767. For the real kind, "1e999" has the form of a number but is too large
  // for a finite double.
  const RefusedCase kCases[] = {
      {InputKind::integer, "4.5"},    {InputKind::integer, "abc"}, {InputKind::integer, "40000"},
      {InputKind::integer, "-32769"}, {InputKind::integer, "+"},   {InputKind::integer, "1 2"},
      {InputKind::integer, ".5"},     {InputKind::real, "1.2.3"},  {InputKind::real, "inf"},
      {InputKind::real, "nan"},       {InputKind::real, "-"},      {InputKind::real, "1e999"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE('"' + c.typed + '"');
    // Colours and position are set again in every round, because the answer before has left the
    // cursor on row 6.
    runtime.screen_colours(15, 4);
    runtime.screen_locate(5, 60);
    platform.type(c.typed + "\r7\r");
    EXPECT_EQ(runtime.line_input("# = ", c.kind).number, 7);
    // For "abc" this reads eight columns from 60: the prompt, the 7 where the a stood, then three
    // blanks, two of them where b and c stood.
    EXPECT_EQ(text_at(5, 60, 5 + static_cast<int>(c.typed.size())), "# = 7" + std::string(c.typed.size(), ' '));
    // Column 65 is where the second refused character stood. Wiping must write blanks in the
    // current colours, 15 on 4, or a patch of another background would remain.
    EXPECT_EQ(runtime.screen().cell(5, 65), (Cell{' ', 15, 4, false}));
    // A blank row 6 shows that the second question was not put on the line after the first.
    EXPECT_EQ(text_at(6, 1, 10), std::string(10, ' '));
    EXPECT_EQ(runtime.screen().cursor_row(), 6);
  }
}

TEST_F(RuntimeTest, RefusedInputOnTheBottomRowIsAskedAgainWhereThePromptScrolledTo) {
  // RETURN on row 25 scrolls the screen up by one, so the prompt now stands on row 24. Asking
  // again at the remembered row 25 would leave the refused text above and a second prompt below.
  runtime.screen_locate(25, 1);
  platform.type("abc\r7\r");
  EXPECT_EQ(runtime.line_input("# = ", InputKind::integer).number, 7);
  EXPECT_EQ(text_at(24, 1, 8), "# = 7   ");
  EXPECT_EQ(text_at(25, 1, 8), std::string(8, ' '));
}

TEST_F(RuntimeTest, InputAfterAFullLineIsTakenAndAskedAgainOnTheNextRow) {
  // After 80 characters with LineEnd::stay, the next character belongs on row 4 although nothing
  // has ended the line yet. The place to ask again is therefore row 4; going back to row 3 would
  // overwrite the stars.
  const std::string full(kScreenColumns, '*');
  runtime.screen_locate(3, 1);
  runtime.screen_write(full, LineEnd::stay);
  platform.type("abc\r5\r");
  EXPECT_EQ(runtime.line_input("", InputKind::integer).number, 5);
  EXPECT_EQ(runtime.screen().row_text(3), full);
  EXPECT_EQ(text_at(4, 1, 4), "5   ");
}

// Keyboard.

TEST_F(RuntimeTest, KeyPollGivesOneKeyPerCallAndEmptyTextWhenNoneWaits) {
  platform.type("ab");
  // Uses up one poll, the third below, which gives empty text; the F5 key behind it stays for the
  // fourth.
  platform.no_key();
  platform.press(kF5);
  EXPECT_EQ(runtime.key_poll(), "a");
  EXPECT_EQ(runtime.key_poll(), "b");
  EXPECT_EQ(runtime.key_poll(), "");
  EXPECT_EQ(runtime.key_poll(), kF5);
  EXPECT_FALSE(platform.keys_left());
}

TEST_F(RuntimeTest, ScreenIsShownBeforeTheKeyboardIsRead) {
  runtime.screen_write("Press a key", LineEnd::stay);
  platform.no_key();
  runtime.key_poll();
  // Looks at the fake's own screen, which holds what has been shown, and not at runtime.screen(),
  // which has the text as soon as it is written. Without showing the screen first, a program would
  // wait for a key with its question still unseen.
  EXPECT_EQ(platform.screen.row_text(1).substr(0, 11), "Press a key");
}

// Screen services.

TEST_F(RuntimeTest, ArgumentsOutOfRangeAreFaults) {
  // Most of these values lie one past the upper limit, such as 32 for a foreground of 0 to 31; the
  // tab to 0 lies one below the lowest column.
  EXPECT_THROW(runtime.screen_colours(32, 1), RuntimeFault);
  EXPECT_THROW(runtime.screen_colours(14, 8), RuntimeFault);
  EXPECT_THROW(runtime.screen_colours(14, 1, 16), RuntimeFault);
  EXPECT_THROW(runtime.screen_locate(26, 1), RuntimeFault);
  EXPECT_THROW(runtime.screen_locate(1, 81), RuntimeFault);
  EXPECT_THROW(runtime.screen_tab(0), RuntimeFault);
  EXPECT_THROW(runtime.printer_tab(81), RuntimeFault);
}

TEST_F(RuntimeTest, NumbersWithoutPatternAreNumberTextAndABlank) {
  runtime.screen_write_number(12, LineEnd::stay);
  runtime.screen_write_number(-1.5, LineEnd::stay);
  runtime.printer_write_number(7, LineEnd::stay);
  runtime.printer_write_number(-3);
  // A number that is not negative has a blank where the minus sign would stand, and a blank
  // follows each number: " 12 " and "-1.5 " make nine characters.
  EXPECT_EQ(text_at(1, 1, 9), " 12 -1.5 ");
  EXPECT_EQ(platform.printed, " 7 -3 \r\n");
}

// Printer.

TEST_F(RuntimeTest, PrinterLinesEndWithCarriageReturnAndLineFeed) {
  runtime.printer_write("abc");
  runtime.printer_write("");
  EXPECT_EQ(platform.printed, "abc\r\n\r\n");
}

// Zones are 14 columns wide. The 14 c's fill columns 29 to 42 and leave the printer at 43, itself
// the start of a zone, yet the zone end still moves on to 57. After the d at 57 the next zone
// would start at 71 with only ten columns left, so the line ends instead.
TEST_F(RuntimeTest, PrinterZonesAreThoseOfTheScreen) {
  runtime.printer_write("a", LineEnd::zone);
  runtime.printer_write("b", LineEnd::zone);
  runtime.printer_write(std::string(14, 'c'), LineEnd::zone);
  runtime.printer_write("d", LineEnd::zone);
  runtime.printer_write("e");
  EXPECT_EQ(platform.printed, "a" + std::string(13, ' ') + "b" + std::string(13, ' ') + std::string(14, 'c') +
                                  std::string(14, ' ') + "d\r\ne\r\n");
}

// A full line has reached its end already, so neither a line end nor a zone end may add an empty
// line after it. Text longer than 80 characters is broken there, and the "yz" goes on a line of
// its own.
TEST_F(RuntimeTest, PrinterLineOf80CharactersEndsOnce) {
  const std::string full(kScreenColumns, 'x');
  runtime.printer_write(full);
  runtime.printer_write(full, LineEnd::zone);
  runtime.printer_write(full + "yz");
  EXPECT_EQ(platform.printed, full + "\r\n" + full + "\r\n" + full + "\r\nyz\r\n");
}

TEST_F(RuntimeTest, PrinterTabMovesForwardOrEndsTheLineFirst) {
  runtime.printer_tab(10);
  runtime.printer_write("x", LineEnd::stay);
  // The x stands in column 10, so the printer is at 11 already and this tab adds nothing. The next
  // tab to 11 comes after the y, with the printer at 12, and has to end the line and put ten
  // blanks on the new one.
  runtime.printer_tab(11);
  runtime.printer_write("y", LineEnd::stay);
  runtime.printer_tab(11);
  runtime.printer_write("z");
  EXPECT_EQ(platform.printed, std::string(9, ' ') + "xy\r\n" + std::string(10, ' ') + "z\r\n");
}

TEST_F(RuntimeTest, PrinterControlBytesPassUnchanged) {
  runtime.printer_write("\x1bM");
  runtime.printer_write("\x0c");
  runtime.printer_write("\x1bP");
  EXPECT_EQ(platform.printed, "\x1bM\r\n\x0c\r\n\x1bP\r\n");
}

// Files.

TEST_F(RuntimeTest, FileIsReadItemByItem) {
  // The comma ends the first item, the blank after it is not part of the second, and the closing
  // line end must not count as a third, empty item.
  platform.files["CDE.DAT"] = "12345678A SCHOOL, ROOM 4\r\n";
  runtime.file_open_read("CDE.DAT");
  std::vector<std::string> items;
  while (!runtime.file_at_end()) items.push_back(runtime.file_read_item());
  EXPECT_THROW(runtime.file_read_item(), RuntimeFault);
  runtime.file_close();
  EXPECT_EQ(items, (std::vector<std::string>{"12345678A SCHOOL", "ROOM 4"}));

  // Opening the file again after file_close starts from its first item, whatever was read before.
  runtime.file_open_read("CDE.DAT");
  EXPECT_EQ(runtime.file_read_item(), "12345678A SCHOOL");
}

// Random numbers.

std::vector<double> draws(FakePlatform& platform, int count) {
  // A new Runtime for each call, so the values depend only on the platform's setting and clock;
  // calling twice with the same platform gives the same run.
  Runtime runtime(platform, "WHOLE");
  runtime.random_seed_from_clock();
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(runtime.random_unit());
  return values;
}

TEST(RandomUnit, IsAtLeast0AndBelow1AndSpreadOverThatRange) {
  FakePlatform platform;
  std::vector<double> values = draws(platform, 10000);
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  EXPECT_GE(*low, 0.0);
  EXPECT_LT(*high, 1.0);
  // With 10000 uniform draws, the chance that none falls below 0.01 is 0.99 to the power 10000,
  // about 1 in 10 to the 43rd, so a miss here means the spread is wrong.
  EXPECT_LT(*low, 0.01);
  EXPECT_GT(*high, 0.99);
}

TEST(RandomDraws, ADrawWorkedOutAloneIsTheOneTheEngineMakes) {
  const std::int64_t seeds[] = {0, 1, -1, 417, 1'000'003, kLowestSeed, kHighestSeed, 0x5DEECE66D};
  const unsigned long long indices[] = {0, 1, 155, 156, 157, 200, 310, 311, 312, 700};
  for (const std::int64_t seed : seeds) {
    RandomDraws draws;
    draws.seed(seed);
    std::vector<double> made(701);
    for (double& draw : made) draw = draws.next();
    for (const unsigned long long index : indices) {
      EXPECT_EQ(RandomDraws::draw_at(seed, index), made[index]) << "seed " << seed << ", draw " << index;
    }
  }
}

TEST(RandomUnit, SameSeedGivesTheSameRun) {
  FakePlatform first;
  FakePlatform second;
  first.settings["SUMFORGE_SEED"] = "20240917";
  second.settings["SUMFORGE_SEED"] = "20240917";
  // The clocks differ on purpose: equal runs can then come only from the setting, which has to win
  // over the time.
  second.seconds = first.seconds + 1;
  FakePlatform other_seed;
  other_seed.settings["SUMFORGE_SEED"] = "20240918";
  EXPECT_EQ(draws(first, 100), draws(second, 100));
  EXPECT_NE(draws(first, 100), draws(other_seed, 100));
}

TEST(RandomUnit, AGivenSeedSeedsAsTheSettingDoes) {
  // A negative seed is converted to unsigned before it reaches the engine, and 9,000,000,000 does
  // not fit in 32 bits, so a narrower type anywhere on either path would make the runs differ.
  for (std::int64_t seed : {std::int64_t{0}, std::int64_t{-7}, std::int64_t{9'000'000'000}}) {
    FakePlatform setting;
    setting.settings["SUMFORGE_SEED"] = std::to_string(seed);
    FakePlatform unused;
    Runtime runtime(unused, "WHOLE");
    runtime.random_seed(seed);
    std::vector<double> values;
    for (int i = 0; i < 100; ++i) values.push_back(runtime.random_unit());
    EXPECT_EQ(values, draws(setting, 100)) << seed;
  }
}

TEST(RandomUnit, IsSeededFromTheClockWithoutTheSetting) {
  FakePlatform first;
  FakePlatform same_second;
  FakePlatform later;
  later.seconds = first.seconds + 1;
  EXPECT_EQ(draws(first, 20), draws(same_second, 20));
  EXPECT_NE(draws(first, 20), draws(later, 20));
}

TEST(RandomUnit, SeedSettingThatIsNotAWholeNumberIsAFault) {
  // A setting that is present but empty is a fault too; it does not fall back to the clock as an
  // absent one does.
  for (const char* setting : {"", "abc", "12x", "1.5", "0x10"}) {
    FakePlatform platform;
    platform.settings["SUMFORGE_SEED"] = setting;
    Runtime runtime(platform, "WHOLE");
    EXPECT_THROW(runtime.random_seed_from_clock(), RuntimeFault) << '"' << setting << '"';
  }
}

TEST(ParseSeed, TakesTheWhole64BitRangeAndSaysWhatIsWrongWithTheRest) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> seed;
    std::string problem;
  };
  const std::string out_of_range = "is out of range (-9223372036854775808 to 9223372036854775807)";
  // The form is checked ahead of the range: twenty nines are out of range, but with an x behind
  // them they are not a whole number. The limits themselves are accepted, and one more than the
  // highest is refused.
  const std::vector<Case> cases = {
      {"42", 42, ""},
      {"-7", -7, ""},
      {"-9223372036854775808", kLowestSeed, ""},
      {"9223372036854775807", kHighestSeed, ""},
      {"9223372036854775808", std::nullopt, out_of_range},
      {"99999999999999999999", std::nullopt, out_of_range},
      {"-99999999999999999999", std::nullopt, out_of_range},
      {"99999999999999999999x", std::nullopt, "is not a whole number"},
      {"", std::nullopt, "is not a whole number"},
      // One rule for every seed: no sign but a minus, no blanks.
      {"+5", std::nullopt, "is not a whole number"},
      {" 5", std::nullopt, "is not a whole number"},
      {"5 ", std::nullopt, "is not a whole number"},
      {"- 5", std::nullopt, "is not a whole number"},
  };
  for (const Case& one : cases) {
    ParsedSeed parsed = parse_seed(one.text);
    EXPECT_EQ(parsed.seed, one.seed) << '"' << one.text << '"';
    EXPECT_EQ(parsed.problem, one.problem) << '"' << one.text << '"';
  }
  // Caught by hand because EXPECT_THROW would check only the type, and the message has to carry
  // the setting's name, the problem and the refused value.
  try {
    seed_from_setting("99999999999999999999");
    ADD_FAILURE() << "a seed out of range was taken";
  } catch (const RuntimeFault& fault) {
    EXPECT_EQ(fault.what(), "SUMFORGE_SEED " + out_of_range + ": 99999999999999999999");
  }
}

TEST(Printable, ShowsControlBytesAsEscapes) {
  // Bytes above 127 pass unchanged, so accented letters in UTF-8 stay readable.
  EXPECT_EQ(printable("plain text, \xc3\xa9t\xc3\xa9"), "plain text, \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(printable("two\nlines\r\ttab"), "two\\nlines\\r\\ttab");
  EXPECT_EQ(printable("\x1b]0;title\x07\x7f"), "\\x1b]0;title\\x07\\x7f");
  // The length 5 is needed: without it the string would end at the zero byte, and neither that
  // byte nor the backslash would be tested.
  EXPECT_EQ(printable(std::string("a\0b\\c", 5)), "a\\x00b\\\\c");
}

// The suite's driver.

class RunSuiteTest : public ::testing::Test {
 protected:
  // The table is filled by the test before this call; `errors` and the platform's counters stay
  // readable after it.
  int run(std::string_view first) { return run_suite(programs, first, platform, errors); }

  FakePlatform platform;
  std::vector<ProgramEntry> programs;
  std::ostringstream errors;
};

TEST_F(RunSuiteTest, ProgramThatReturnsEndsTheSuite) {
  programs = {{"TITLEPG", [](Runtime& runtime) {
                  runtime.printer_write("x");
                  return Next::done();
                }}};
  EXPECT_EQ(run("TITLEPG"), 0);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(platform.restores, 1);
  EXPECT_EQ(platform.end_jobs, 1);
}

TEST_F(RunSuiteTest, ChainStartsTheNamedProgramWithTheSharedBlockKept) {
  std::vector<std::string> started;
  std::int16_t handed_over = 0;
  programs = {
      {"PTADDSUB",
       [&](Runtime& runtime) {
         started.push_back(std::string(runtime.program()));
         runtime.shared_block() = 3;
         return runtime.chain_program("PTMULDIV");
       }},
      {"PTMULDIV",
       [&](Runtime& runtime) {
         started.push_back(std::string(runtime.program()));
         handed_over = runtime.shared_block();
         return Next::done();
       }},
  };
  EXPECT_EQ(run("PTADDSUB"), 0);
  EXPECT_EQ(started, (std::vector<std::string>{"PTADDSUB", "PTMULDIV"}));
  EXPECT_EQ(platform.programs_started, started);
  EXPECT_EQ(handed_over, 3);
  // The terminal is restored once, when the suite ends, and not between the two programs.
  EXPECT_EQ(platform.restores, 1);
}

TEST_F(RunSuiteTest, PrintedSetIsEndedBeforeTheNextProgramStarts) {
  // -1 tells a MENU that never ran from one that started with the printer job still open, which
  // would give 0.
  int ended_at_start = -1;
  programs = {
      {"WHOLE",
       [](Runtime& runtime) {
         runtime.printer_write("sheet");
         return runtime.chain_program("MENU");
       }},
      {"MENU",
       [&](Runtime&) {
         ended_at_start = platform.end_jobs;
         return Next::done();
       }},
  };
  EXPECT_EQ(run("WHOLE"), 0);
  EXPECT_EQ(ended_at_start, 1);
  EXPECT_EQ(platform.last_printout(), "PRINTER");
}

TEST_F(RunSuiteTest, ChainToAProgramOutsideTheTableIsReported) {
  programs = {{"WHOLE", [](Runtime& runtime) { return runtime.chain_program("MENU"); }}};
  EXPECT_EQ(run("WHOLE"), 1);
  // The report names WHOLE, the program that asked for the chain, since MENU never became the
  // running program.
  EXPECT_EQ(errors.str(), "WHOLE: Program not found: MENU\n");
  EXPECT_EQ(platform.restores, 1);
  EXPECT_EQ(platform.end_jobs, 1);
}

TEST(RunSuite, PrintedSetThatFailsToEndIsReportedAndNotEndedAgain) {
  // Counts before it throws, so that a second attempt to end the job while the fault is handled
  // would show as 2. The program itself returned normally; the fault in ending the job is what
  // makes the status 1.
  struct FailingEnd : FakePlatform {
    void printer_end_job() override {
      ++end_jobs;
      throw RuntimeFault("Printer fault: spooler refused the job");
    }
  } platform;
  std::ostringstream errors;
  std::vector<ProgramEntry> programs = {{"WHOLE", [](Runtime& runtime) {
                                           runtime.printer_write("x");
                                           return Next::done();
                                         }}};
  EXPECT_EQ(run_suite(programs, "WHOLE", platform, errors), 1);
  EXPECT_EQ(errors.str(), "WHOLE: Printer fault: spooler refused the job\n");
  EXPECT_EQ(platform.end_jobs, 1);
  EXPECT_EQ(platform.restores, 1);
}

TEST_F(RunSuiteTest, FaultIsReportedWithTheRunningProgramsName) {
  programs = {
      {"PTADDSUB", [](Runtime& runtime) { return runtime.chain_program("PTMULDIV"); }},
      {"PTMULDIV",
       [](Runtime& runtime) -> Next {
         runtime.printer_write("kept");
         throw RuntimeFault("Printer fault: device full");
       }},
  };
  EXPECT_EQ(run("PTADDSUB"), 1);
  EXPECT_EQ(errors.str(), "PTMULDIV: Printer fault: device full\n");
  EXPECT_EQ(platform.restores, 1);
  // The job is ended after a fault as well, so the text printed before it still has a destination
  // to report.
  EXPECT_EQ(platform.last_printout(), "PRINTER");
}

// With no keys scripted, the fake raises a fault and does not report "no key waiting", so a
// program that polls in a loop cannot run forever in a test.
TEST_F(RunSuiteTest, EndOfScriptedKeysIsReported) {
  programs = {{"WHOLE", [](Runtime& runtime) {
                  runtime.key_poll();
                  return Next::done();
                }}};
  EXPECT_EQ(run("WHOLE"), 1);
  EXPECT_EQ(errors.str(), "WHOLE: End of keyboard input\n");
}

TEST_F(RunSuiteTest, MissingFileIsReported) {
  platform.files.clear();
  programs = {{"WHOLE", [](Runtime& runtime) {
                  runtime.file_open_read("CDE.DAT");
                  return Next::done();
                }}};
  EXPECT_EQ(run("WHOLE"), 1);
  EXPECT_EQ(errors.str(), "WHOLE: File not found: CDE.DAT\n");
}

// The second line is the fault's hint, which comes with read_owner_line; opening the same file
// directly, as in the test before, reports one line only.
TEST_F(RunSuiteTest, MissingOwnerFileSaysHowToMakeOne) {
  platform.files.clear();
  programs = {{"TITLEPG", [](Runtime& runtime) {
                  read_owner_line(runtime);
                  return Next::done();
                }}};
  EXPECT_EQ(run("TITLEPG"), 1);
  EXPECT_EQ(errors.str(), "TITLEPG: File not found: CDE.DAT\nMake one with: sumforge setup \"Your school\"\n");
}

// The newline and the escape byte come from a message that may quote a path. Written raw, they
// would break the report in two and could control the terminal.
TEST_F(RunSuiteTest, ReportIsOneLineWithControlBytesEscaped) {
  programs = {
      {"WHOLE", [](Runtime&) -> Next { throw RuntimeFault("Printer fault: /tmp/a\nb\x1b[2J\x07: No such file"); }}};
  EXPECT_EQ(run("WHOLE"), 1);
  EXPECT_EQ(errors.str(), "WHOLE: Printer fault: /tmp/a\\nb\\x1b[2J\\x07: No such file\n");
}

TEST_F(RunSuiteTest, InterruptionEndsWith128AndTheSignal) {
  for (int signal_number : {2, 15}) {
    // A new platform for each signal keeps the count of restores at one per run. The expected
    // statuses are 130 and 143, and an interruption writes nothing to the error stream.
    FakePlatform fresh;
    std::ostringstream quiet;
    std::vector<ProgramEntry> table = {{"WHOLE", [&](Runtime&) -> Next { throw Interrupted{signal_number}; }}};
    EXPECT_EQ(run_suite(table, "WHOLE", fresh, quiet), 128 + signal_number);
    EXPECT_EQ(quiet.str(), "");
    EXPECT_EQ(fresh.restores, 1);
  }
}

// Every way a program ends its printed set: the set goes to the journal once, with the bytes
// printed after it was begun, finished only when no fault or break ended it.
TEST(RunSuite, EveryWayOutJournalsThePrintedSet) {
  struct Case {
    const char* what;
    std::function<Next(Runtime&)> after_printing;
    bool finished;
    std::string fault;
  } cases[] = {
      {"return", [](Runtime&) { return Next::done(); }, true, ""},
      {"chain", [](Runtime& runtime) { return runtime.chain_program("MENU"); }, true, ""},
      {"fault", [](Runtime&) -> Next { throw RuntimeFault("Printer fault: device full"); }, false,
       "Printer fault: device full"},
      {"break", [](Runtime&) -> Next { throw Interrupted{2}; }, false, "broken off by signal 2"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    std::ostringstream errors;
    std::vector<ProgramEntry> programs = {{"WHOLE",
                                           [&](Runtime& runtime) {
                                             // Printed ahead of begin_printed_set, so it reaches
                                             // the printer but must be absent from the set's bytes
                                             // below.
                                             runtime.printer_write("before the set");
                                             PrintedSet description;
                                             description.sheet = 235;
                                             runtime.begin_printed_set(description);
                                             runtime.printer_write("sheet");
                                             runtime.mark_answer_key();
                                             runtime.printer_write("key");
                                             return c.after_printing(runtime);
                                           }},
                                          {"MENU", [](Runtime&) { return Next::done(); }}};
    run_suite(programs, "WHOLE", platform, errors);
    // ASSERT and not EXPECT, because the next line reads element 0. One entry also shows that
    // MENU, which begins no set, adds none after the chain.
    ASSERT_EQ(platform.journaled.size(), 1u) << c.what;
    const PrintedSet& set = platform.journaled[0];
    EXPECT_EQ(set.sheet, 235) << c.what;
    EXPECT_EQ(set.printed, "sheet\r\nkey\r\n") << c.what;
    // "sheet" and its two line end bytes make 7, counted from the start of the set and not from
    // the start of the printing.
    EXPECT_EQ(set.key_offset, 7u) << c.what;
    EXPECT_EQ(set.destination, "PRINTER") << c.what;
    EXPECT_EQ(set.finished, c.finished) << c.what;
    // The journal gets the bare message without the program's name, and a break is recorded here
    // as text although the error stream stays empty for it.
    EXPECT_EQ(set.fault, c.fault) << c.what;
  }
}

TEST_F(RunSuiteTest, ASetThatPrintedNothingIsNotJournaled) {
  programs = {{"WHOLE", [](Runtime& runtime) {
                  // The set is begun but no bytes follow, so ending it leaves no entry in the
                  // journal.
                  runtime.begin_printed_set({});
                  return Next::done();
                }}};
  EXPECT_EQ(run("WHOLE"), 0);
  EXPECT_TRUE(platform.journaled.empty());
}

}  // namespace
}  // namespace sumforge
