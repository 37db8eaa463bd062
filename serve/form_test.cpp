/*
 * Checks that orders survive the trip through the form, that the page escapes what it is given,
 * and that choices, hints and bounds follow the catalogue. The first test uses form.cpp alone, in
 * both directions; the second renders a whole page with form_page and searches its text. The last
 * compares exact wording, so a change to the catalogue's rules or phrases has to be made here too.
 */
#include "serve/form.h"

#include <gtest/gtest.h>

#include "serve/pages.h"

namespace sumforge {
namespace {

TEST(Form, ARequestShownInTheFormReadsBackTheSame) {
  ClassSetOrder whole;
  // Quotes, an ampersand and a byte above ASCII: \x82 is an accented e in code page 437, so the
  // heading must go to UTF-8 and back unharmed.
  whole.owner_heading = "Room 12, \"Oak\" & <Ash> \x82";
  ClassSetOrder decimals;
  decimals.exercise = "decimals";
  decimals.parameters = {Operation::multiply, 4, 3, 3, 99};
  decimals.copies = 30;
  decimals.paper = "a4";
  for (const ClassSetOrder& request : {whole, decimals}) {
    auto read = read_make_request(form_values_of(request));
    // The message after the assertion is evaluated only on failure, when the variant does hold a
    // Refusal; otherwise std::get would throw.
    ASSERT_TRUE(std::holds_alternative<ClassSetOrder>(read)) << std::get<Refusal>(read).message;
    EXPECT_EQ(std::get<ClassSetOrder>(read), request);
  }
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is in "aaa"
// twice.
int count_of(std::string_view text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The refusal stands twice on the page, at its top and beside its field: each place is escaped.
TEST(Form, TheFormPageEscapesTheJournalAndTheRefusal) {
  RecentSet entry{7, "<today>", "whole <b>divide</b>", {Operation::divide, 4, 2, 0, 24}, 235};
  const std::string html = form_page(form_values_of(ClassSetOrder{}), Refusal{"copies", "Sheets: <i>1</i> & \"2\""},
                                     {entry}, std::nullopt);
  EXPECT_NE(html.find("&lt;today&gt;"), std::string::npos);
  EXPECT_NE(html.find("whole &lt;b&gt;divide&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(count_of(html, "Sheets: &lt;i&gt;1&lt;/i&gt; &amp; &quot;2&quot;"), 2) << html;
  // The page's own markup uses neither of these tags, so finding one would mean that the data got
  // through unescaped.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_EQ(html_escape("'&<>\"x"), "&#39;&amp;&lt;&gt;&quot;x");
}

// The choices and hints are the catalogue's and its rules': the page says what the rules say.
TEST(Form, TheChoicesAndHintsComeFromTheCatalogue) {
  const FormField& exercise = form_field(kFieldProgram);
  ASSERT_EQ(exercise.choices.size(), 2U);
  EXPECT_EQ(exercise.choices[0].value, "whole");
  EXPECT_EQ(exercise.choices[1].label, "Decimals");
  EXPECT_EQ(exercise.hint, "whole numbers or decimals");
  EXPECT_EQ(form_field(kFieldSecondDigits).hint,
            "1 to the digits of the first number; 1 to one fewer for decimal multiplication and division");
  EXPECT_EQ(form_field(kFieldPlaces).hint,
            "decimals only: 1 to 3; 1 to 2 for division, and for addition and subtraction when the first number has "
            "3 or 4 digits");
  const FormField& problems = form_field(kFieldProblems);
  EXPECT_EQ(problems.hint, "a multiple of 3 from 3 to 99");
  EXPECT_EQ(problems.min, 3);
  EXPECT_EQ(problems.max, 99);
  EXPECT_EQ(problems.step, 3);
  // The bounds are the widest of the rule: 3 stands here although division allows only 2.
  EXPECT_EQ(form_field(kFieldPlaces).max, 3);
  EXPECT_EQ(form_field(kFieldSecondDigits).max, 4);
}

}  // namespace
}  // namespace sumforge
