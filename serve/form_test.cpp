#include "serve/form.h"

#include <gtest/gtest.h>

#include "serve/pages.h"

namespace sumforge {
namespace {

TEST(Form, ARequestShownInTheFormReadsBackTheSame) {
  MakeRequest whole;
  whole.owner_heading = "Room 12, \"Oak\" & <Ash>";
  MakeRequest decimals;
  decimals.program = "decimals";
  decimals.operation = "multiply";
  decimals.first_digits = 4;
  decimals.second_digits = 3;
  decimals.decimal_places = 3;
  decimals.problems = 99;
  decimals.copies = 30;
  decimals.paper = "a4";
  for (const MakeRequest& request : {whole, decimals}) {
    auto read = read_make_request(form_values_of(request));
    ASSERT_TRUE(std::holds_alternative<MakeRequest>(read)) << std::get<Refusal>(read).message;
    EXPECT_EQ(std::get<MakeRequest>(read), request);
  }
}

TEST(Form, TheFormPageEscapesTheJournalAndTheRefusal) {
  RecentSet entry{7, "<today>", "whole <b>divide</b>", 4, 2, 0, 24, 235};
  const std::string html = form_page(form_values_of(MakeRequest{}), Refusal{"copies", "Sheets: 1 & \"2\""}, {entry},
                                     std::nullopt);
  EXPECT_NE(html.find("&lt;today&gt;"), std::string::npos);
  EXPECT_NE(html.find("whole &lt;b&gt;divide&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(html.find("Sheets: 1 &amp; &quot;2&quot;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html_escape("'&<>\"x"), "&#39;&amp;&lt;&gt;&quot;x");
}

}  // namespace
}  // namespace sumforge
