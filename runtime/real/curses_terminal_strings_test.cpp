/*
 * Checks the glyph and palette functions on literal strings, so neither curses nor a terminal
 * takes part. Glyph choices run as a table through one parameterised test. The palette tests
 * follow the order of use: questions sent, answers read back with typed keys among them, then the
 * strings that restore the colours. Sequences are compared byte for byte, so their order and
 * terminators are fixed too.
 */
#include "runtime/real/curses_terminal_strings.h"

#include <gtest/gtest.h>

#include <array>

namespace sumforge {
namespace {

// xterm's acsc (terminfo), as far as the suite's lines and blocks go.
constexpr std::string_view kXtermSet = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// sun has the set's map but no string to switch to it.
constexpr std::string_view kSunSet = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// `name` becomes the end of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct GlyphCase {
  const char* name;
  std::uint8_t character;
  std::string_view acsc;
  bool has_switch;
  char shown;
  bool line_drawing;
};

class NarrowGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(NarrowGlyphTest, ShowsTheSetOnlyWhereTheTerminalCanSwitchToIt) {
  const GlyphCase& test = GetParam();
  NarrowGlyph glyph = narrow_glyph(test.character, test.acsc, test.has_switch);
  EXPECT_EQ(glyph.character, test.shown);
  EXPECT_EQ(glyph.line_drawing, test.line_drawing);
}

INSTANTIATE_TEST_SUITE_P(
    Glyphs, NarrowGlyphTest,
    ::testing::Values(GlyphCase{"xterm_double_corner", 0xC9, kXtermSet, true, 'l', true},
                      GlyphCase{"xterm_double_horizontal", 0xCD, kXtermSet, true, 'q', true},
                      GlyphCase{"xterm_vertical", 0xBA, kXtermSet, true, 'x', true},
                      GlyphCase{"xterm_shade", 0xB1, kXtermSet, true, 'a', true},
                      GlyphCase{"sun_corner", 0xC9, kSunSet, false, '+', false},
                      GlyphCase{"sun_horizontal", 0xCD, kSunSet, false, '-', false},
                      GlyphCase{"sun_vertical", 0xBA, kSunSet, false, '|', false},
                      GlyphCase{"sun_cross", 0xC5, kSunSet, false, '+', false},
                      GlyphCase{"no_set_at_all", 0xC4, "", true, '-', false},
                      GlyphCase{"set_without_the_shade", 0xB0, "qqxx", true, ':', false},
                      GlyphCase{"set_without_the_block", 0xDB, "qqxx", true, '#', false},
                      GlyphCase{"set_that_maps_otherwise", 0xC4, "qRxS", true, 'R', true},
                      GlyphCase{"ascii", 'A', kXtermSet, true, 'A', false},
                      GlyphCase{"accented_letter", 0x82, kXtermSet, true, '?', false},
                      GlyphCase{"control", 0x1B, kXtermSet, true, '?', false}),
    [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

TEST(PaletteQuestionsTest, AskEachColourThenTheAttributes) {
  const std::array<int, 2> colours = {4, 12};
  EXPECT_EQ(palette_questions(colours), "\x1b]4;4;?\a\x1b]4;12;?\a\x1b[c");
}

TEST(PaletteQuestionsTest, OnlyXtermsWayOfSettingColoursTakesThem) {
  EXPECT_TRUE(sets_colours_as_xterm("\x1b]4;%p1%d;rgb:%p2%{255}%*%{1000}%/%2.2X/..."));
  EXPECT_FALSE(sets_colours_as_xterm("\x1b]P%p1%x%p2%{255}%*%{1000}%/%02x"));  // the Linux console's
  EXPECT_FALSE(sets_colours_as_xterm(""));
}

TEST(PaletteAnswersTest, ReadsAnswersEndedEitherWayUpToTheAttributes) {
  PaletteAnswers answers =
      read_palette_answers("\x1b]4;1;rgb:cdcd/0000/0000\a\x1b]4;12;rgb:5c5c/5c5c/ffff\x1b\\\x1b[?64;1;2;6c");
  EXPECT_TRUE(answers.complete);
  EXPECT_EQ(answers.colours.size(), 2U);
  EXPECT_EQ(answers.colours[1], "rgb:cdcd/0000/0000");
  EXPECT_EQ(answers.colours[12], "rgb:5c5c/5c5c/ffff");
  EXPECT_EQ(answers.other, "");
}

// The arrow key's ESC [ A begins with Escape as answers do, yet must survive as typed.
TEST(PaletteAnswersTest, KeysTypedMeanwhileAreKeptInTheirOrder) {
  PaletteAnswers answers = read_palette_answers("1\x1b]4;0;rgb:0000/0000/0000\a\x1b[A\r\x1b[?1;2c");
  EXPECT_TRUE(answers.complete);
  EXPECT_EQ(answers.colours.size(), 1U);
  EXPECT_EQ(answers.other, "1\x1b[A\r");
}

TEST(PaletteAnswersTest, AnAnswerCutShortOrNotYetEndedIsNoColourAndNoKey) {
  PaletteAnswers answers = read_palette_answers("\x1b]4;3;rgb:aaaa/5555/0000\a\x1b]4;4;rgb:00");
  EXPECT_FALSE(answers.complete);
  EXPECT_EQ(answers.colours.size(), 1U);
  EXPECT_EQ(answers.other, "");
  EXPECT_FALSE(read_palette_answers("\x1b[?1;2").complete);
}

// Colour 1 has text after its third part, 2 is broken into by another sequence, 5 is empty, 6
// lacks "rgb:", 7 has five digits in a part and 8 only two parts. Colour 9 passes with one, two
// and four digits in mixed case.
TEST(PaletteAnswersTest, OnlyPlainColourValuesAreKept) {
  // Whatever is kept is sent back to the terminal at the end.
  PaletteAnswers answers = read_palette_answers(
      "\x1b]4;1;rgb:00/00/00;2;x\a\x1b]4;2;\x1b]0;title\a\x1b]4;;rgb:0/0/0\a\x1b]4;5;\a\x1b]4;6;#00AA00\a"
      "\x1b]4;7;rgb:00000/0/0\a\x1b]4;8;rgb:0/0\a\x1b]4;9;rgb:a/bC/dEf0\a\x1b[?6c");
  EXPECT_TRUE(answers.complete);
  ASSERT_EQ(answers.colours.size(), 1U);
  EXPECT_EQ(answers.colours[9], "rgb:a/bC/dEf0");
  EXPECT_EQ(answers.other, "");
}

TEST(PaletteRestoringTest, ResetsAllThenEachColourNotFoundAndSetsBackThoseFound) {
  const std::array<int, 3> changed = {0, 1, 9};
  const std::map<int, std::string> found = {{1, "rgb:cdcd/0000/0000"}, {9, "rgb:1234/0000/ffff"}};
  // The general reset comes first, or it would undo the values set after it. In colour 1 every
  // part repeats a byte, so cdcd/0000/0000 shortens to cd/00/00; 1234 in colour 9 does not, so
  // that value stays whole.
  EXPECT_EQ(palette_restoring("\x1b]104\a", true, changed, found),
            "\x1b]104\a\x1b]104;0\a\x1b]4;1;rgb:cd/00/00\a\x1b]4;9;rgb:1234/0000/ffff\a");
}

// A value was found here, but without xterm's way of setting colours it is not sent.
TEST(PaletteRestoringTest, AnotherTerminalGetsItsOwnResetAlone) {
  const std::array<int, 1> changed = {0};
  EXPECT_EQ(palette_restoring("\x1b]R", false, changed, {{0, "rgb:0000/0000/0000"}}), "\x1b]R");
}

}  // namespace
}  // namespace sumforge
