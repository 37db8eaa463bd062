#include "printout/printer_stream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "printout/test_support.h"

namespace sumforge {

// Stands in TextRun's own namespace and outside the unnamed one, because gtest finds it by
// argument-dependent lookup. Without it a failed comparison would show the run as raw bytes.
void PrintTo(const TextRun& run, std::ostream* out) {
  *out << "{line " << run.line << ", x " << run.x << ", " << (run.pitch == Pitch::pica ? "pica" : "elite")
       << ", \"" << run.text << "\"}";
}

namespace {

using namespace std::string_literals;

// Counts 1 to 9, then 0, and starts again: ruler(12) is "123456789012", so a lost or doubled
// column shows in the text.
std::string ruler(int length) {
  std::string text;
  for (int index = 1; index <= length; ++index) text += static_cast<char>('0' + index % 10);
  return text;
}

// `name` becomes part of the test's name, so gtest needs it to be unique in the suite and made of
// letters, digits and underscores.
struct PageCountCase {
  std::string name;
  std::string stream;
  std::size_t pages;
};

class PageCount : public testing::TestWithParam<PageCountCase> {};

TEST_P(PageCount, EjectsThePagesAPrinterWould) {
  EXPECT_EQ(parse_printer_stream(GetParam().stream).pages.size(), GetParam().pages);
}

// The cases round 66 lines pin down the waiting page: after 66 lines the form feed ejects the full
// page and no blank one, while a 67th line has already ejected it and the form feed ejects a
// second. The cases without a last form feed show that only ink saves the final page.
INSTANTIATE_TEST_SUITE_P(
    Streams, PageCount,
    testing::Values(PageCountCase{"empty", "", 0},
                    PageCountCase{"form_feed_first", "\f", 1},
                    PageCountCase{"two_form_feeds", "\f\f", 2},
                    PageCountCase{"text_then_two_form_feeds", "A\r\n\f\f", 2},
                    PageCountCase{"lines_65_then_form_feed", numbered_lines(65) + "\f", 1},
                    PageCountCase{"lines_66_then_form_feed", numbered_lines(66) + "\f", 1},
                    PageCountCase{"lines_67_then_form_feed", numbered_lines(67) + "\f", 2},
                    PageCountCase{"lines_132_then_form_feed", numbered_lines(132) + "\f", 2},
                    PageCountCase{"line_feeds_past_a_full_page", std::string(67, '\n') + "\f", 2},
                    PageCountCase{"text_without_form_feed", "A\r\n", 1},
                    PageCountCase{"line_ends_after_last_form_feed", "A\f\r\n\r\n", 1},
                    PageCountCase{"blanks_after_last_form_feed", "A\f   \r\n", 1},
                    PageCountCase{"text_after_last_form_feed", "A\fB", 2},
                    PageCountCase{"line_feeds_only", "\r\n\r\n", 0}),
    [](const testing::TestParamInfo<PageCountCase>& info) { return info.param.name; });

TEST(PageLines, TheSixtySeventhLineStartsTheNextPageAtItsTop) {
  PageModel model = parse_printer_stream(numbered_lines(67) + "\f");
  ASSERT_EQ(model.pages.size(), 2u);
  ASSERT_EQ(model.pages[0].runs.size(), 66u);
  EXPECT_EQ(model.pages[0].runs.front(), (TextRun{0, 0, Pitch::pica, "L1"}));
  EXPECT_EQ(model.pages[0].runs.back(), (TextRun{65, 0, Pitch::pica, "L66"}));
  EXPECT_EQ(model.pages[1].runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "L67"}}));
}

TEST(PageLines, LineFeedKeepsTheColumnAndFormFeedReturnsTheHead) {
  PageModel model = parse_printer_stream("AB\nCD\r\n\r\nE\fF\f");
  ASSERT_EQ(model.pages.size(), 2u);
  EXPECT_EQ(model.pages[0].runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "AB"},
                                                       {1, 14.4, Pitch::pica, "CD"},
                                                       {3, 0, Pitch::pica, "E"}}));
  EXPECT_EQ(model.pages[1].runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "F"}}));
}

TEST(PageLines, RunsHoldTheInkAndOverprintingKeepsBoth) {
  PageModel model = parse_printer_stream("  3 +  4  \r___\r\n\f");
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].runs, (std::vector<TextRun>{{0, 14.4, Pitch::pica, "3 +  4"},
                                                       {0, 0, Pitch::pica, "___"}}));
}

struct RulerCase {
  std::string name;
  std::string pitch_command;
  Pitch pitch;
  double inches;
};

class Ruler : public testing::TestWithParam<RulerCase> {};

TEST_P(Ruler, SeventyCharactersMeasureTheirPitch) {
  PageModel model = parse_printer_stream(GetParam().pitch_command + ruler(70) + "\r\n\f");
  ASSERT_EQ(model.pages.size(), 1u);
  ASSERT_EQ(model.pages[0].runs.size(), 1u);
  const TextRun& run = model.pages[0].runs[0];
  EXPECT_EQ(run.pitch, GetParam().pitch);
  EXPECT_EQ(run.x, 0);
  EXPECT_EQ(run.text, ruler(70));
  // 70 columns are 70 x 6 / 72 = 5.833 inches at elite and 70 x 7.2 / 72 = 7 at pica; the
  // tolerance covers the 5.83 in the table.
  EXPECT_NEAR((run.x + 70 * column_width(run.pitch)) / 72, GetParam().inches, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Pitches, Ruler,
                         testing::Values(RulerCase{"elite", "\x1bM", Pitch::elite, 5.83},
                                         RulerCase{"pica", "\x1bP", Pitch::pica, 7.0},
                                         RulerCase{"pica_at_power_on", "", Pitch::pica, 7.0},
                                         RulerCase{"last_command_counts", "\x1bM\x1bP", Pitch::pica, 7.0}),
                         [](const testing::TestParamInfo<RulerCase>& info) { return info.param.name; });

// Each run starts where the widths before it add up: 2 x 7.2 = 14.4, plus 2 x 6 = 26.4, plus 2 x
// 7.2 = 40.8. Exact comparison works because the head counts whole units and is turned into points
// only once per run.
TEST(PitchChange, MidLineKeepsTheHeadWhereThePrintedCharactersLeftIt) {
  PageModel model = parse_printer_stream("AB\x1bM" "CD\x1bP" "EF\x1bM" "G\r\n\f");
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "AB"},
                                                       {0, 14.4, Pitch::elite, "CD"},
                                                       {0, 26.4, Pitch::pica, "EF"},
                                                       {0, 40.8, Pitch::elite, "G"}}));
}

// A carriage return, line feed or form feed leaves the pitch alone; only another escape, or
// finish(), changes it.
TEST(PitchChange, MidPageHoldsForTheLinesAndPagesThatFollow) {
  PageModel model = parse_printer_stream("AB\r\n\x1bM" "CD\r\nEF\fGH\f");
  ASSERT_EQ(model.pages.size(), 2u);
  EXPECT_EQ(model.pages[0].runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "AB"},
                                                       {1, 0, Pitch::elite, "CD"},
                                                       {2, 0, Pitch::elite, "EF"}}));
  EXPECT_EQ(model.pages[1].runs, (std::vector<TextRun>{{0, 0, Pitch::elite, "GH"}}));
}

struct WrapCase {
  std::string name;
  std::string pitch_command;
  Pitch pitch;
  std::size_t columns;
};

class RightMargin : public testing::TestWithParam<WrapCase> {};

TEST_P(RightMargin, ACharacterPastTheEightInchLineGoesToTheNextLine) {
  const WrapCase& wrap = GetParam();
  PageModel model = parse_printer_stream(wrap.pitch_command + std::string(wrap.columns + 1, 'X') + "\f");
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].runs, (std::vector<TextRun>{{0, 0, wrap.pitch, std::string(wrap.columns, 'X')},
                                                       {1, 0, wrap.pitch, "X"}}));
}

INSTANTIATE_TEST_SUITE_P(Pitches, RightMargin,
                         testing::Values(WrapCase{"pica", "", Pitch::pica, 80},
                                         WrapCase{"elite", "\x1bM", Pitch::elite, 96}),
                         [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

struct SkippedCase {
  std::string name;
  std::string stream;
};

class SkippedBytes : public testing::TestWithParam<SkippedCase> {};

// Whatever is skipped must not end the run or move the head, so "AB" has to come out as one run at
// pica.
TEST_P(SkippedBytes, LeaveNoMarkAndChangeNothing) {
  PageModel model = parse_printer_stream(GetParam().stream);
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "AB"}}));
}

// In escape_takes_the_next_control_byte the return and the line feed are swallowed, so "B" still
// follows "A". The `s` suffix keeps the zero byte from ending the string in control_bytes. The
// literal of escape_twice is split because "\x1bB" would read the B as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Streams, SkippedBytes,
    testing::Values(SkippedCase{"unknown_escape", "A\x1b@B\f"},
                    SkippedCase{"lowercase_escape_letter", "\x1bmA\x1bpB\f"},
                    SkippedCase{"escape_takes_the_next_control_byte", "A\x1b\r\x1b\nB\f"},
                    SkippedCase{"escape_twice", "A\x1b\x1b" "B\f"},
                    SkippedCase{"control_bytes", "A\0\x01\x07\x08\x09\x0b\x0e\x0f\x1a\x1f"s "B\f"},
                    SkippedCase{"escape_as_the_last_byte", "AB\x1b"}),
    [](const testing::TestParamInfo<SkippedCase>& info) { return info.param.name; });

// These bytes are negative where char is signed; the parser takes them as unsigned, or they would
// look like control bytes and leave no ink.
TEST(CodePage437, BytesAbove127AreCharactersInTheirColumns) {
  PageModel model = parse_printer_stream("\xC9\xCD\xCD\xBB \x8D\x9B\xFE\x7F\r\n\f");
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(model.pages[0].runs,
            (std::vector<TextRun>{{0, 0, Pitch::pica, "\xC9\xCD\xCD\xBB \x8D\x9B\xFE\x7F"}}));
}

TEST(IncrementalFeed, PiecesOfAnySizeGiveTheSamePages) {
  // Crosses a page, changes pitch twice, holds a skipped escape and ends in an unfinished one. Fed
  // one byte at a time, each ESC is parted from the byte that belongs to it.
  std::string stream = "\x1bM" + numbered_lines(70) + "\x1bP  A\x1b@B\fC\x1b";
  PageModel whole = parse_printer_stream(stream);
  PrinterStreamParser parser;
  for (char byte : stream) parser.feed(std::string_view(&byte, 1));
  EXPECT_EQ(parser.finish(), whole);
}

TEST(IncrementalFeed, PagesTakenAsTheyAreEjectedAreThePagesOfTheWholeStream) {
  const std::string stream = "A\f\f" + numbered_lines(70) + "\fB\r\nC";
  const PageModel whole = parse_printer_stream(stream);
  ASSERT_EQ(whole.pages.size(), 5u);
  PrinterStreamParser parser;
  PageModel taken;
  for (char byte : stream) {
    parser.feed(std::string_view(&byte, 1));
    for (Page& page : parser.take_ejected_pages()) taken.pages.push_back(std::move(page));
  }
  // The page still in the printer is finish's alone.
  EXPECT_EQ(taken.pages.size(), 4u);
  for (Page& page : parser.finish().pages) taken.pages.push_back(std::move(page));
  EXPECT_EQ(taken, whole);
}

TEST(IncrementalFeed, FinishStartsTheNextStreamAsAtPowerOn) {
  PrinterStreamParser parser;
  parser.feed("\x1bMA\r\n\r\n");
  ASSERT_EQ(parser.finish().pages.size(), 1u);
  parser.feed("B\x1b");
  parser.feed("M\f");
  EXPECT_EQ(parser.finish().pages.at(0).runs, (std::vector<TextRun>{{0, 0, Pitch::pica, "B"}}));
}

// A line holds at most kLineLimit characters, overprinted ones too; the rest of it is dropped up
// to its line feed or form feed, and the next line prints whole.
TEST(LineLimit, ALineKeepsItsFirstCharactersOnly) {
  const int limit = PrinterStreamParser::kLineLimit;
  struct Case {
    std::string name;
    std::string line;
    std::size_t characters;
  };
  // 9096 characters wrap over many lines, and 3000 times "AB" is 6000 on a single line; both must
  // stop at 4096, since neither a wrap nor a carriage return starts the count again.
  const std::vector<Case> cases = {
      {"wrapping", std::string(limit + 5000, 'A'), static_cast<std::size_t>(limit)},
      {"overprinted", [] {
         std::string line;
         for (int index = 0; index < 3000; ++index) line += "AB\r";
         return line;
       }(),
       static_cast<std::size_t>(limit)},
  };
  for (const Case& one : cases) {
    // Line feed and form feed reset the count in separate branches of the parser, so both are
    // tried.
    for (std::string_view end : {"\n", "\f"}) {
      PageModel model = parse_printer_stream(one.line + std::string(end) + "\rNEXT");
      std::size_t characters = 0;
      std::string last;
      for (const Page& page : model.pages) {
        for (const TextRun& run : page.runs) {
          characters += run.text.size();
          last = run.text;
        }
      }
      // The 4 are the letters of "NEXT", which shows that the following line prints again in full.
      EXPECT_EQ(characters, one.characters + 4) << one.name;
      EXPECT_EQ(last, "NEXT") << one.name;
    }
  }
}

TEST(StreamLimit, AStreamTooLargeForOnePrintoutIsSaidAndTakesNoMore) {
  PrinterStreamParser parser;
  // Exactly 50000 pages are still allowed. The next form feed makes page 50001, which is kept and
  // sets the reason; "MORE" is then ignored, so finish() has no inked page to add.
  parser.feed(std::string(PrinterStreamParser::kPageLimit, '\f'));
  EXPECT_EQ(parser.too_large(), "");
  parser.feed("\fMORE");
  EXPECT_EQ(parser.too_large(), "more than 50000 pages");
  EXPECT_EQ(parser.finish().pages.size(), PrinterStreamParser::kPageLimit + 1);
}

}  // namespace
}  // namespace sumforge
