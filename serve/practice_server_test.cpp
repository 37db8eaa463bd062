// The practice-sheet form through the server, on the fake service (whose practice sheets are the
// engine's own): sections added and removed by posts that keep every value, the refusals, the
// preview's picture, Make and its made page, the list and reprints, and who may reach them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

#include "practice/kinds/kinds.h"
#include "practice/preset.h"
#include "serve/practice_form.h"
#include "serve/server.h"
#include "serve/testing/fake_worksheet_service.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

using testing::FakeWorksheetService;
using Fields = std::multimap<std::string, std::string>;

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The order matters: &amp; comes last, so that "&amp;lt;", which stands for the text "&lt;", is
// not turned on into "<".
std::string unescaped(std::string text) {
  for (const auto& [entity, character] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    // The search goes on one past the character just put in, so "&amp;amp;" becomes "&amp;" and is
    // not unescaped a second time.
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string_view(entity).size(), character);
    }
  }
  return text;
}

// The values a page's form shows, as a browser would send them: text and number fields, the ticked
// boxes and radios, each select's chosen option.
Fields shown_values(const std::string& html) {
  Fields shown;
  const std::regex input("<input([^>]*)>");
  const std::regex name(" name=\"([^\"]*)\"");
  const std::regex value(" value=\"([^\"]*)\"");
  for (auto at = std::sregex_iterator(html.begin(), html.end(), input); at != std::sregex_iterator(); ++at) {
    const std::string attributes = (*at)[1];
    std::smatch named;
    std::smatch valued;
    // The session's token and the first seed are the page's own, not the teacher's values.
    if (!std::regex_search(attributes, named, name) || named[1] == "csrf" || named[1] == "first_seed") continue;
    const bool ticked = holds(attributes, "type=\"radio\"") || holds(attributes, "type=\"checkbox\"");
    if (ticked && !holds(attributes, " checked")) continue;
    std::regex_search(attributes, valued, value);
    shown.emplace(unescaped(named[1]), unescaped(valued[1]));
  }
  const std::regex select("<select[^>]* name=\"([^\"]*)\"[^>]*>([^]*?)</select>");
  const std::regex selected("<option value=\"([^\"]*)\" selected>");
  for (auto at = std::sregex_iterator(html.begin(), html.end(), select); at != std::sregex_iterator(); ++at) {
    const std::string options = (*at)[2];
    std::smatch chosen;
    if (std::regex_search(options, chosen, selected)) shown.emplace((*at)[1], unescaped(chosen[1]));
  }
  return shown;
}

// A multimap orders the fields by name, so comparing the result with shown_values checks names and
// values but not their order on the page.
Fields fields_of(const PracticeFormValues& values) {
  Fields fields;
  for (const auto& [name, value] : practice_fields(values)) fields.emplace(name, value);
  return fields;
}

httplib::Params posted(const PracticeFormValues& values, const std::string& action) {
  httplib::Params params;
  for (const auto& [name, value] : practice_fields(values)) params.emplace(name, value);
  params.emplace("action", action);
  return params;
}

// The second teacher's mixed review: 10 additions without regrouping, 10 subtractions across
// zeros, 10 divisions by 6, 7 and 8 without remainders.
PracticeFormValues mixed_review() {
  PracticeFormValues values;
  values.title = "Mixed review <week 3> & \"more\"";
  values.copies = "3";
  values.owner = "Room 12";
  values.compact_keys = true;
  values.worked_keys = true;
  PracticeSectionValues additions;
  additions.regroup = "none";
  additions.instruction = "Add. No carrying needed.";
  additions.boxes = "always";
  additions.carry_boxes = "when-regrouping";
  additions.place_value = "always";
  PracticeSectionValues subtractions;
  subtractions.operations = {"subtract"};
  subtractions.first = "3";
  subtractions.second = "2-3";
  subtractions.regroup = "across-zeros";
  subtractions.instruction = "Subtract. Borrow across the zeros.";
  PracticeSectionValues divisions;
  divisions.operations = {"divide"};
  divisions.first = "12-96";
  divisions.second = "6-8";
  divisions.layout = "horizontal";
  divisions.grid = true;
  values.sections = {additions, subtractions, divisions};
  return values;
}

// `values` with `changes` made to its fields: a value of "" with a name that ends in "!" drops it.
httplib::Params changed(const PracticeFormValues& values, const std::string& action,
                        const std::vector<std::pair<std::string, std::string>>& changes) {
  // Changes apply in order to the fields as sent, not to the values, so they can also make posts
  // that no PracticeFormValues could give: an unknown field, a gap, a missing action.
  httplib::Params params = posted(values, action);
  for (const auto& [name, value] : changes) {
    if (name.ends_with("!")) {
      // The name loses its "!" first: "s2_subtract!" drops s2_subtract, which unticks the only
      // operation of section 2.
      params.erase(name.substr(0, name.size() - 1));
      continue;
    }
    // Params may hold a name more than once, so the old value has to go first, or the field would
    // be sent twice and refused for that instead.
    params.erase(name);
    params.emplace(name, value);
  }
  return params;
}

class PracticeServerTest : public testing::RunningServer {
 protected:
  explicit PracticeServerTest(ServerLimits limits = {}) : RunningServer(limits) {}
  // The practice pages draw PDFs and pictures: each answer may take longer than a form's.
  httplib::Client client() const { return RunningServer::client(std::chrono::seconds(20)); }
  httplib::Result get(const std::string& path, const std::string& cookie = "") {
    return client().Get(path, cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}});
  }
  httplib::Result post(const httplib::Params& params, const std::string& cookie = "") {
    return client().Post("/practice", cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}},
                         params);
  }
  // The address of the picture on the page; empty when it shows none.
  static std::string preview_of(const std::string& html) {
    std::smatch found;
    if (!std::regex_search(html, found, std::regex("<img src=\"([^\"]*)\""))) return "";
    return unescaped(found[1]);
  }
};

TEST_F(PracticeServerTest, TheFormHasOneSectionThePresetsByGradeAndAPreview) {
  auto page = get("/practice");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(holds(page->get_header_value("Content-Security-Policy"), "default-src 'none'"));
  const std::string& html = page->body;
  EXPECT_FALSE(holds(html, "<script"));
  PracticeFormValues defaults;
  defaults.owner = testing::kFakeOwnerHeading;
  defaults.sections.front().first = "2";
  defaults.sections.front().second = "2";
  EXPECT_EQ(shown_values(html), fields_of(defaults));
  EXPECT_FALSE(holds(html, "Remove section")) << "a sheet keeps one section at least";
  EXPECT_TRUE(holds(html, "value=\"add-section\">Add a section</button>"));
  const std::size_t grade_3 = html.find("<h4>Grade 3</h4>");
  ASSERT_NE(grade_3, std::string::npos);
  EXPECT_LT(grade_3, html.find("<h4>Grade 4</h4>"));
  EXPECT_TRUE(holds(html, "&amp; &lt;their&gt; quotients")) << "a preset's objective is escaped";
  // The preview button is the form's first, so that Enter in a field does not remove a section.
  EXPECT_LT(html.find("value=\"preview\""), html.find("name=\"title\""));

  const std::string preview = preview_of(html);
  ASSERT_TRUE(preview.starts_with("/practice/preview.png?kind=arithmetic&title=")) << preview;
  auto picture = get(preview);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  const std::string& png = picture->body;
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto big_endian = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(big_endian(16), 510) << "Letter at 60 dots an inch";
  EXPECT_EQ(big_endian(20), 660);

  // One click on a preset fills the form with it.
  auto preset = get("/practice?preset=division-facts");
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->status, 200);
  const Fields shown = shown_values(preset->body);
  EXPECT_EQ(shown.find("title")->second, "Division facts");
  EXPECT_EQ(shown.count("s1_divide"), 1u);
  EXPECT_EQ(shown.count("s1_add"), 0u);
  EXPECT_EQ(shown.find("s1_first")->second, "12-81");
  EXPECT_EQ(shown.find("s1_layout")->second, "horizontal");
  EXPECT_EQ(shown.find("owner")->second, testing::kFakeOwnerHeading);
  for (const char* path : {"/practice?preset=nothing", "/practice?preset=column-addition&title=x"}) {
    auto unknown = get(path);
    ASSERT_TRUE(unknown) << path;
    EXPECT_EQ(unknown->status, 404) << path;
  }
  EXPECT_EQ(service_.makes(), 0);
}

// The page's words, and a new form's sheets, are in the language the browser asks for first; a form
// posted back keeps the sheet's own.
TEST_F(PracticeServerTest, ThePageAndANewSheetAreInTheBrowsersLanguage) {
  const auto asking = [](const std::string& languages) { return httplib::Headers{{"Accept-Language", languages}}; };
  const auto shown = [](const std::string& html, const std::string& field) {
    const Fields values = shown_values(html);
    const auto found = values.find(field);
    return found == values.end() ? std::string("(none)") : found->second;
  };
  auto french = client().Get("/practice", asking("fr-CH, fr;q=0.9, en;q=0.8"));
  ASSERT_TRUE(french);
  for (const char* part : {"<h1>Fiches d", "Créer</button>", "Langue de la fiche", "Séparateur décimal", "La fiche"}) {
    EXPECT_TRUE(holds(french->body, part)) << part;
  }
  EXPECT_EQ(shown(french->body, "language"), "fr");
  EXPECT_EQ(shown(french->body, "decimal"), "comma");
  EXPECT_TRUE(holds(preview_of(french->body), "language=fr&decimal=comma")) << preview_of(french->body);

  for (const char* languages : {"ja, zh;q=0.5", ""}) {
    auto other = client().Get("/practice", asking(languages));
    ASSERT_TRUE(other);
    EXPECT_TRUE(holds(other->body, "<h1>Practice sheets</h1>")) << languages;
    EXPECT_EQ(shown(other->body, "language"), "en") << languages;
    EXPECT_EQ(shown(other->body, "decimal"), "point") << languages;
  }

  PracticeFormValues german = mixed_review();
  german.language = "de";
  german.decimal = "point";
  auto back = client().Post("/practice", asking("es"), posted(german, "preview"));
  ASSERT_TRUE(back);
  EXPECT_TRUE(holds(back->body, "Crear</button>"));
  EXPECT_EQ(shown(back->body, "language"), "de");
  EXPECT_EQ(shown(back->body, "decimal"), "point");
  // A form from before the sheets had a language is English with the point.
  auto earlier = post(changed(german, "preview", {{"language!", ""}, {"decimal!", ""}}));
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->status, 200) << earlier->body;
  EXPECT_EQ(shown(earlier->body, "language"), "en");
  EXPECT_EQ(shown(earlier->body, "decimal"), "point");
}

TEST_F(PracticeServerTest, SectionsAreAddedAndRemovedWithEveryValueKept) {
  const PracticeFormValues review = mixed_review();
  struct Case {
    const char* action;
    // Indices into the review's sections, from 0, whereas the action counts from 1: remove-2 takes
    // out index 1 and leaves {0, 2}.
    std::vector<std::size_t> sections;  // the review's sections the page shows, in order
  };
  // For add-section the last index comes twice, since the new section starts as a copy of the last
  // one.
  const Case cases[] = {
      {"preview", {0, 1, 2}}, {"add-section", {0, 1, 2, 2}}, {"remove-1", {1, 2}},
      {"remove-2", {0, 2}},   {"remove-3", {0, 1}},
  };
  for (const Case& c : cases) {
    auto answer = post(posted(review, c.action));
    ASSERT_TRUE(answer) << c.action;
    EXPECT_EQ(answer->status, 200) << c.action << ": " << answer->body;
    PracticeFormValues expected = review;
    expected.sections.clear();
    for (std::size_t section : c.sections) expected.sections.push_back(review.sections[section]);
    // fields_of numbers the expected sections afresh, so this also checks that those after a
    // removed one move up: after remove-1 the subtractions are sent as s1_ fields.
    EXPECT_EQ(shown_values(answer->body), fields_of(expected)) << c.action;
    EXPECT_FALSE(preview_of(answer->body).empty()) << c.action;
  }
  // The last section stays; ten are the most.
  PracticeFormValues one = review;
  // A lone section has no remove button, so this post is one the page does not offer; the server
  // answers with the section still there.
  one.sections.resize(1);
  auto kept = post(posted(one, "remove-1"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(shown_values(kept->body), fields_of(one));
  PracticeFormValues ten = review;
  // Grows the three sections to the limit with copies of the subtractions. Adding one more is no
  // error: the same sections come back, without the button to add.
  ten.sections.resize(practice::kMostSections, review.sections[1]);
  auto full = post(posted(ten, "add-section"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 200) << "ten sections fit the bound on a request's body";
  EXPECT_EQ(shown_values(full->body), fields_of(ten));
  EXPECT_FALSE(holds(full->body, "Add a section"));
  EXPECT_EQ(service_.makes(), 0);
}

// Each row changes the review's fields; a refused value comes back beside its field, escaped, with
// every other value kept, and the engine makes nothing.
TEST_F(PracticeServerTest, RefusedValuesComeBackEscapedBesideTheForm) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> changes;
    const char* field;  // "": the engine's count, at the top only
    const char* message;
  };
  const Case cases[] = {
      {{{"s1_first", "<b>3</b>"}},
       "s1_first",
       "Section 1, first number: digits (1 to 9), or a range such as 100-999, not &quot;&lt;b&gt;3&lt;/b&gt;&quot;"},
      {{{"s1_first", "1"}, {"s1_second", "1"}, {"s1_problems", "99"}},
       "",
       "these settings allow 16 different problems; the sheet asks for 99"},
      {{{"s3_first", "12-20"}, {"s3_second", "6-8"}, {"s3_problems", "10"}}, "", "the sheet asks for 10"},
      {{{"s1_regroup", "across-zeros"}}, "s1_regroup", "Section 1: across-zeros applies to subtract alone"},
      {{{"s2_subtract!", ""}}, "s2_operations", "Section 2: tick one operation or more"},
      {{{"s2_places", "5"}}, "s2_places", "Section 2, decimal places: 0 to 4"},
      {{{"s3_problems", "121"}}, "s3_problems", "Section 3, problems: 1 to 120"},
      {{{"s3_second", "6-10000"}}, "s3_second", "Section 3: a divisor has at most 4 digits"},
      {{{"copies", "101"}}, "copies", "Sheets: 1 to 100"},
      {{{"title", std::string(61, 'x')}}, "title", "Title: one line of at most 60 characters"},
      {{{"s1_instruction", "Add.\tCarry."}}, "s1_instruction", "Section 1, instruction: one line of at most 60"},
      {{{"s1_instruction", "Add \xff"}}, "s1_instruction", "Section 1, instruction: one line of at most 60"},
      {{{"size", "huge"}}, "size", "Print size: normal or large"},
      {{{"language", "pt"}}, "language", "Language: en, de, fr, es or nl"},
      {{{"decimal", "dot"}}, "decimal", "Decimal mark: comma or point"},
  };
  for (const Case& c : cases) {
    const std::string label = c.changes.front().first + "=" + c.changes.front().second;
    auto answer = post(changed(mixed_review(), "make", c.changes));
    ASSERT_TRUE(answer) << label;
    EXPECT_EQ(answer->status, 400) << label << ": " << answer->body;
    const std::string& html = answer->body;
    EXPECT_TRUE(holds(html, "<title>Not made - Practice sheets")) << label;
    EXPECT_TRUE(holds(html, c.message)) << label << ": " << html;
    EXPECT_FALSE(holds(html, "<b>3")) << label;
    if (*c.field != '\0') {
      EXPECT_TRUE(holds(html, "id=\"" + std::string(c.field) + "-refusal\">")) << label;
      EXPECT_TRUE(holds(html, "aria-invalid=\"true\" autofocus")) << label;
    }
    EXPECT_TRUE(preview_of(html).empty()) << label << ": no preview of what cannot be made";
    EXPECT_TRUE(holds(html, "No preview: ")) << label;
    Fields expected;
    for (const auto& [name, value] : changed(mixed_review(), "make", c.changes)) {
      if (name != "action") expected.emplace(name, value);
    }
    // A value that no radio or option offers is not shown as chosen.
    for (const char* radio : {"size", "language", "decimal"}) {
      if (label.starts_with(std::string(radio) + "=")) expected.erase(radio);
    }
    EXPECT_EQ(shown_values(html), expected) << label;
  }
  EXPECT_EQ(service_.makes(), 0);
  EXPECT_EQ(service_.previews(), 0);
}

// Unlike a refused value, which brings the form back, these posts do not have the form's shape,
// and the answer says which field or action is at fault.
TEST_F(PracticeServerTest, WhatIsNotThePracticeFormIsABadRequest) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> changes;
    const char* message;
  };
  // Section 12 is past the limit of ten, so its field is unknown, while section 5 is within it and
  // shows up the missing section 4. The review has three sections, which makes remove-4 one too
  // many.
  const Case cases[] = {
      {"unknown field", {{"colour", "red"}}, "unknown field: colour"},
      {"a section past the last", {{"s12_first", "3"}}, "unknown field: s12_first"},
      {"a gap in the sections", {{"s5_first", "3"}}, "missing field: s4_first"},
      {"no action", {{"action!", ""}}, "one action is sent"},
      {"another action", {{"action", "print"}}, "unknown action: print"},
      {"no such section to remove", {{"action", "remove-4"}}, "no section to remove: remove-4"},
      {"a missing field", {{"s2_layout!", ""}}, "missing field: s2_layout"},
      {"a tick that is not yes", {{"s1_grid", "on"}}, "s1_grid is yes or not sent"},
  };
  for (const Case& c : cases) {
    auto answer = post(changed(mixed_review(), "preview", c.changes));
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, 400) << c.what;
    EXPECT_TRUE(holds(answer->body, c.message)) << c.what << ": " << answer->body;
  }
  auto twice =
      client().Post("/practice", httplib::detail::params_to_query_str(posted(mixed_review(), "make")) + "&copies=2",
                    "application/x-www-form-urlencoded");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 400);
  EXPECT_TRUE(holds(twice->body, "field given twice: copies"));
  auto json = client().Post("/practice", "{}", "application/json");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 400);
  // A method the route does not take gets 405, with the ones it does take in the Allow header.
  for (const auto& [method, path, allowed] :
       {std::tuple{"DELETE", "/practice", "GET, POST"}, std::tuple{"POST", "/practice/preview.png", "GET"}}) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    auto answer = client().send(request);
    ASSERT_TRUE(answer) << method << " " << path;
    EXPECT_EQ(answer->status, 405) << method << " " << path;
    EXPECT_EQ(answer->get_header_value("Allow"), allowed) << method << " " << path;
  }
  // The preview's picture takes the same values, checked the same way.
  for (const char* query : {"?colour=red", "?title=x", ""}) {
    auto picture = get(std::string("/practice/preview.png") + query);
    ASSERT_TRUE(picture) << query;
    EXPECT_EQ(picture->status, 400) << query;
    EXPECT_NE(picture->get_header_value("Content-Type"), "image/png") << query;
  }
  httplib::Params narrow =
      changed(mixed_review(), "make", {{"s1_first", "1"}, {"s1_second", "1"}, {"s1_problems", "99"}});
  // The preview's address takes the form's values and no action. Left in, it would be refused as
  // an unknown field before the number of problems was looked at.
  narrow.erase("action");
  auto refused = get("/practice/preview.png?" + httplib::detail::params_to_query_str(narrow));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_TRUE(holds(refused->body, "these settings allow 16 different problems"));
  EXPECT_EQ(service_.makes(), 0);
  EXPECT_EQ(service_.previews(), 0);
}

// The form keeps the seed of the sheet it previews, through its posts, to Make; "Make another set"
// starts anew.
TEST_F(PracticeServerTest, ThePreviewIsSheetOneOfTheSetMakeMakes) {
  const std::regex kept_seed("<input type=\"hidden\" name=\"first_seed\" value=\"([0-9]+)\">");
  auto form = get("/practice");
  ASSERT_TRUE(form);
  std::smatch found;
  ASSERT_TRUE(std::regex_search(form->body, found, kept_seed)) << form->body;
  const std::string seed = found[1];
  EXPECT_TRUE(holds(preview_of(form->body), "&first_seed=" + seed)) << preview_of(form->body);

  httplib::Params shown = posted(mixed_review(), "preview");
  shown.emplace("first_seed", seed);
  auto previewed = post(shown);
  ASSERT_TRUE(previewed);
  ASSERT_TRUE(std::regex_search(previewed->body, found, kept_seed));
  EXPECT_EQ(found[1], seed) << "a post of the form keeps its seed";
  auto picture = get(preview_of(previewed->body));
  ASSERT_TRUE(picture);
  PracticeOrder drawn = std::get<PracticeOrder>(read_practice_order(mixed_review()));
  drawn.seed = std::stoll(seed);
  EXPECT_EQ(picture->body, practice_preview_png(drawn, 60));

  shown.erase("action");
  shown.emplace("action", "make");
  auto made = post(shown);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->status, 303) << made->body;
  EXPECT_EQ(service_.last_practice_first_seed(), std::stoll(seed));
  auto page = get(made->get_header_value("Location"));
  ASSERT_TRUE(page);
  EXPECT_FALSE(holds(page->body, "first_seed")) << "another set has sheets of its own";

  auto strange = post(changed(mixed_review(), "make", {{"first_seed", "x1"}}));
  ASSERT_TRUE(strange);
  EXPECT_EQ(strange->status, 400);
}

TEST_F(PracticeServerTest, MakeGivesTheMadePageItsPdfsAndTheSetsToReprint) {
  auto made = post(posted(mixed_review(), "make"));
  ASSERT_TRUE(made);
  ASSERT_EQ(made->status, 303) << made->body;
  const std::string set_page = made->get_header_value("Location");
  ASSERT_TRUE(set_page.starts_with("/made/")) << set_page;
  EXPECT_EQ(service_.makes(), 1);
  auto page = get(set_page);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(holds(page->body, "3 sheets, sheet numbers"));
  for (const char* part : {"/pupils.pdf", "/keys.pdf"}) {
    auto pdf = get(set_page + part);
    ASSERT_TRUE(pdf) << part;
    EXPECT_EQ(pdf->status, 200) << part;
    EXPECT_TRUE(pdf->body.starts_with("%PDF-")) << part;
  }
  // "Make another set" comes back to the practice form with every value.
  std::smatch again;
  ASSERT_TRUE(std::regex_search(page->body, again, std::regex("<a href=\"([^\"]*)\">Make another set</a>")));
  const std::string again_path = unescaped(again[1]);
  EXPECT_TRUE(again_path.starts_with("/practice?")) << again_path;
  auto form = get(again_path);
  ASSERT_TRUE(form);
  EXPECT_EQ(shown_values(form->body), fields_of(mixed_review()));
  // The scaffolds and worked keys ticked are the set's.
  const practice::Description asked = std::get<PracticeOrder>(read_practice_order(mixed_review())).description;
  EXPECT_TRUE(asked.worked_keys);
  EXPECT_EQ(asked.sections[0].scaffolds, (practice::Scaffolds{.boxes = practice::Scaffold::always,
                                                               .carry_boxes = practice::Scaffold::when_regrouping,
                                                               .place_value = practice::Scaffold::always}));

  // The practice sheets are in the list, each to reprint.
  auto list = get("/sets");
  ASSERT_TRUE(list);
  const std::vector<RecentSet> sets = service_.sets({std::nullopt, std::nullopt, 0, 10});
  ASSERT_EQ(sets.size(), 3u);
  for (const RecentSet& set : sets) {
    EXPECT_TRUE(holds(list->body, "href=\"/reprint/" + std::to_string(set.id) + "/key\"")) << set.id;
    auto key = get("/reprint/" + std::to_string(set.id) + "/key");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->status, 200);
    EXPECT_TRUE(key->body.starts_with("%PDF-"));
    EXPECT_EQ(key->get_header_value("Content-Disposition"),
              "inline; filename=\"sheet-" + std::to_string(set.sheet_number) + "-key.pdf\"");
  }
}

// The page with the shipped presets listed too, as the engine lists them.
class ShippedPresetsOnThePage : public PracticeServerTest {
 protected:
  ShippedPresetsOnThePage() {
    for (practice::Preset& preset : practice::shipped_presets()) service_.more_presets.push_back({preset, false});
  }
};

// Each shipped preset, sections or drill, fills the form with all of its settings, shows its
// preview and makes its sheets, as a teacher's clicks do.
TEST_F(ShippedPresetsOnThePage, EveryShippedPresetMakesItsSheetsFromTheForm) {
  const std::vector<practice::Preset> presets = practice::shipped_presets();
  int drills = 0;
  for (const practice::Preset& preset : presets) {
    SCOPED_TRACE(preset.name);
    drills += preset.description.kind == practice::SheetKind::drill;
    auto page = get("/practice?preset=" + preset.name);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_FALSE(holds(page->body, "No preview")) << page->body;
    const std::string preview = preview_of(page->body);
    ASSERT_FALSE(preview.empty());
    auto picture = get(preview);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200) << picture->body;

    const Fields shown = shown_values(page->body);
    const auto read = read_practice_values(shown);
    ASSERT_TRUE(std::holds_alternative<PracticeFormValues>(read));
    EXPECT_EQ(fields_of(std::get<PracticeFormValues>(read)), shown) << "the values show again as the same fields";
    const auto order = read_practice_order(std::get<PracticeFormValues>(read));
    ASSERT_TRUE(std::holds_alternative<PracticeOrder>(order)) << std::get<Refusal>(order).message;
    // A preset names no language: the form's sheets are English, with the point, for a browser that asks
    // for none.
    practice::Description carried = preset.description;
    carried.language = practice::Language::en;
    carried.decimal = practice::DecimalMark::point;
    EXPECT_EQ(std::get<PracticeOrder>(order).description, carried) << "every setting is carried";

    httplib::Params params(shown.begin(), shown.end());
    params.emplace("action", "make");
    auto made = post(params);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 303) << made->body;
    auto pdf = get(made->get_header_value("Location") + "/pupils.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->body.starts_with("%PDF-"));
  }
  EXPECT_GE(drills, 6);
  EXPECT_EQ(service_.makes(), static_cast<int>(presets.size()));
}

// Each preset is listed under its curriculum's grade or year, and a link shows one curriculum alone.
TEST_F(ShippedPresetsOnThePage, ThePresetsAreGroupedByCurriculumWithALinkToEach) {
  auto page = get("/practice");
  ASSERT_TRUE(page);
  const std::string& html = page->body;
  for (const char* link : {"<a href=\"#presets-us\">US grades</a>", "<a href=\"#presets-england\">England years</a>"}) {
    EXPECT_TRUE(holds(html, link)) << link;
  }
  const std::size_t us = html.find("<section id=\"presets-us\"");
  const std::size_t england = html.find("<section id=\"presets-england\"");
  ASSERT_NE(us, std::string::npos);
  ASSERT_NE(england, std::string::npos);
  ASSERT_LT(us, england);
  for (const practice::Preset& preset : practice::shipped_presets()) {
    const std::size_t at = html.find("href=\"/practice?preset=" + preset.name + "\"");
    ASSERT_NE(at, std::string::npos) << preset.name;
    const bool in_england = at > england;
    EXPECT_EQ(in_england, preset.curriculum == practice::Curriculum::england) << preset.name;
    const std::string heading = "<h4>" + practice::grade_text(preset.curriculum, preset.grade) + "</h4>";
    const std::size_t under = html.rfind("<h4>", at);
    EXPECT_EQ(html.compare(under, heading.size(), heading), 0) << preset.name << " is under " << html.substr(under, 20);
  }
}

// A drill's fields are the form's as a section's are: refused beside the field, kept when the kind
// changes and shown before Make makes anything of a kind just chosen.
TEST_F(ShippedPresetsOnThePage, ADrillsFieldsAreCheckedAndTheKindIsShownBeforeItIsMade) {
  const Fields drill = shown_values(get("/practice?preset=drill-bonds-to-10")->body);
  auto with = [&](const std::vector<std::pair<std::string, std::string>>& changes, const std::string& action) {
    httplib::Params params(drill.begin(), drill.end());
    for (const auto& [name, value] : changes) {
      params.erase(name);
      if (!value.empty()) params.emplace(name, value);
    }
    params.emplace("action", action);
    return params;
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> changes;
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {{{"drill_tables", "10, 25"}}, "drill_tables", "Drill: totals must be 2 to 20"},
      {{{"drill_tables", "ten"}}, "drill_tables", "Drill, totals: a run such as 10-20"},
      {{{"drill_facts", "0-30"}}, "drill_facts", "Drill: the range must lie within 0-20"},
      {{{"drill_problems", "21"}}, "drill_problems", "Drill: a drill has 20, 25, 30, 60 or 100 problems"},
      {{{"drill_quotas", "10=3"}}, "drill_quotas", "Drill: quotas need order"},
      {{{"drill_quotas", "10=3"}, {"drill_order", "once"}, {"drill_tables", "10, 20"}, {"drill_quotas", "9=2"}},
       "drill_quotas", "Drill: 9 is not among the totals"},
      {{{"drill_instruction", std::string(61, 'x')}}, "drill_instruction", "Drill, instruction: one line of at most 60"},
      {{{"drill_form", "sideways"}}, "drill_form", "Drill, bonds written: missing or subtract"},
  };
  for (const Case& c : cases) {
    const std::string label = c.changes.back().first + "=" + c.changes.back().second;
    auto answer = post(with(c.changes, "make"));
    ASSERT_TRUE(answer) << label;
    EXPECT_EQ(answer->status, 400) << label;
    EXPECT_TRUE(holds(answer->body, c.message)) << label << ": " << answer->body;
    EXPECT_TRUE(holds(answer->body, "id=\"" + std::string(c.field) + "-refusal\">")) << label;
  }
  auto malformed = post(with({{"drill_order", ""}}, "preview"));
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 400);
  EXPECT_TRUE(holds(malformed->body, "missing field: drill_order"));

  // Sections chosen on the drill's form: Make shows the sections' fields first, then makes them.
  auto sections = post(with({{"kind", "arithmetic"}}, "make"));
  ASSERT_TRUE(sections);
  ASSERT_EQ(sections->status, 200) << sections->body;
  EXPECT_TRUE(holds(sections->body, "name=\"s1_first\""));
  EXPECT_FALSE(holds(sections->body, "name=\"drill_pool\""));
  // A drill chosen on the sections' form, the other way round.
  auto drill_again = post(changed(mixed_review(), "make", {{"kind", "drill"}}));
  ASSERT_TRUE(drill_again);
  ASSERT_EQ(drill_again->status, 200) << drill_again->body;
  EXPECT_TRUE(holds(drill_again->body, "name=\"drill_pool\""));
  EXPECT_FALSE(holds(drill_again->body, "Add a section"));
  EXPECT_EQ(service_.makes(), 0);
  const Fields default_drill = shown_values(drill_again->body);
  httplib::Params params(default_drill.begin(), default_drill.end());
  params.emplace("action", "make");
  auto made = post(params);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 303) << made->body;
  EXPECT_EQ(service_.makes(), 1);
}

// The one value of a field shown; empty when it is not.
std::string value_of(const Fields& fields, const std::string& name) {
  const auto found = fields.find(name);
  return found == fields.end() || fields.count(name) != 1 ? "" : found->second;
}

// A section's kind is chosen on the form: the missing numbers' fields, made from the kind's
// settings, are shown before anything is made of them, keep the numbers already typed, are refused
// beside their field, and make the set.
TEST_F(PracticeServerTest, ASectionOfMissingNumbersIsChosenShownRefusedAndMade) {
  auto chosen = post(changed(mixed_review(), "make", {{"s1_kind", "missing"}}));
  ASSERT_TRUE(chosen);
  ASSERT_EQ(chosen->status, 200) << chosen->body;
  EXPECT_EQ(service_.makes(), 0);
  const Fields shown = shown_values(chosen->body);
  EXPECT_EQ(value_of(shown, "s1_shown"), "missing");
  EXPECT_EQ(value_of(shown, "s1_box"), "mixed");
  EXPECT_EQ(value_of(shown, "s1_first"), "3");
  EXPECT_EQ(value_of(shown, "s1_regroup"), "none");
  EXPECT_EQ(value_of(shown, "s1_boxes"), "always") << "the digit boxes kept with the kind";
  EXPECT_EQ(shown.count("s1_add"), 0u);
  EXPECT_EQ(value_of(shown, "s2_subtract"), "yes");
  auto with = [&shown](const std::vector<std::pair<std::string, std::string>>& changes, const std::string& action) {
    httplib::Params params(shown.begin(), shown.end());
    for (const auto& [name, value] : changes) {
      params.erase(name);
      if (!value.empty()) params.emplace(name, value);
    }
    params.emplace("action", action);
    return params;
  };
  const struct {
    std::vector<std::pair<std::string, std::string>> changes;
    const char* field;
    const char* message;
  } refusals[] = {
      {{{"s1_box", "middle"}}, "s1_box", "Section 1: must be one of first, second, result, mixed"},
      {{{"s1_operation", "partition"}, {"s1_box", "first"}}, "s1_box", "Section 1: does not apply to partition"},
      {{{"s1_first", "1.5-2"}}, "s1_first", "Section 1: must be a number of digits or a range MIN-MAX"},
      {{{"s1_first", std::string(61, '1')}}, "s1_first", "Section 1, First number: one line of at most 60"},
  };
  for (const auto& refused : refusals) {
    auto answer = post(with(refused.changes, "make"));
    ASSERT_TRUE(answer) << refused.field;
    EXPECT_EQ(answer->status, 400) << refused.field;
    EXPECT_TRUE(holds(answer->body, refused.message)) << refused.message << ": " << answer->body;
    EXPECT_TRUE(holds(answer->body, "id=\"" + std::string(refused.field) + "-refusal\">")) << refused.field;
  }
  auto malformed = post(with({{"s1_box", ""}}, "preview"));
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 400);
  EXPECT_TRUE(holds(malformed->body, "missing field: s1_box"));
  EXPECT_EQ(service_.makes(), 0);
  auto made = post(with({}, "make"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 303) << made->body;
  EXPECT_EQ(service_.makes(), 1);
  // Back to the four operations: their fields again, the numbers kept.
  auto back = post(with({{"s1_kind", "arithmetic"}}, "make"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->status, 200) << back->body;
  const Fields again = shown_values(back->body);
  EXPECT_EQ(value_of(again, "s1_shown"), "arithmetic");
  EXPECT_EQ(value_of(again, "s1_first"), "3");
  EXPECT_EQ(again.count("s1_box"), 0u);
  EXPECT_EQ(service_.makes(), 1);
}

// A kind's section takes digit boxes from the form, and shows them again.
TEST(PracticeForm, AKindsSectionTakesDigitBoxes) {
  PracticeOrder order;
  practice::Section section;
  section.operations.clear();
  section.kind = "missing";
  section.settings = practice::with_fallbacks(*practice::problem_kind_named("missing"), {});
  section.scaffolds.boxes = practice::Scaffold::always;
  order.description.sections = {section};
  const PracticeFormValues values = practice_values_of(order);
  ASSERT_EQ(values.sections.size(), 1u);
  EXPECT_EQ(values.sections[0].boxes, "always");
  const auto read = read_practice_order(values);
  ASSERT_TRUE(std::holds_alternative<PracticeOrder>(read));
  EXPECT_EQ(std::get<PracticeOrder>(read).description.sections[0].scaffolds.boxes, practice::Scaffold::always);
  const auto fields = practice_fields(values);
  EXPECT_NE(std::ranges::find(fields, std::pair<std::string, std::string>{"s1_boxes", "always"}), fields.end());
}

constexpr std::string_view kPageBound =
    "a set made here has at most 12,000 problems (sheets \u00d7 problems a sheet) on 500 pages and their keys";

// The form says how large a set the page makes; a set past it is refused with those words beside
// the form, and none of it is kept.
TEST_F(PracticeServerTest, ASetPastThePagesBoundIsRefusedWithItsWords) {
  auto form = get("/practice");
  ASSERT_TRUE(form);
  EXPECT_TRUE(holds(form->body, kPageBound)) << form->body;
  auto answer = post(changed(mixed_review(), "make", {{"copies", "100"}, {"s1_problems", "120"}}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_TRUE(holds(answer->body, "<title>Not made - Practice sheets"));
  EXPECT_TRUE(holds(answer->body, "this set has 14,000 problems on about ")) << answer->body;
  EXPECT_TRUE(holds(answer->body, std::string(kPageBound) + ": make fewer sheets or fewer problems"));
  EXPECT_TRUE(holds(answer->body, "href=\"#copies\"")) << answer->body;
  EXPECT_TRUE(service_.sets({std::nullopt, std::nullopt, 0, 10}).empty());
}

// A practice make under way when the server stops ends between its sheets: it is answered 503,
// and neither kept nor journaled.
TEST_F(PracticeServerTest, AMakeUnderWayWhenTheServerStopsIsNeitherServedNorJournaled) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  service_.while_making = [&] {
    entered.set_value();
    released.wait();
  };
  auto in_flight = std::async(std::launch::async, [this] { return post(posted(mixed_review(), "make")); });
  entered.get_future().wait();
  std::async(std::launch::async, [this] { server_.stop(); }).wait();
  release.set_value();
  auto answer = in_flight.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 503);
  EXPECT_TRUE(holds(answer->body, "the server is stopping: the set was not made")) << answer->body;
  EXPECT_TRUE(service_.sets({std::nullopt, std::nullopt, 0, 10}).empty());
}

// A server that keeps at most 1 KB of one set: a set made larger is refused with why, not kept.
class SmallStorePracticeTest : public PracticeServerTest {
 protected:
  SmallStorePracticeTest() : PracticeServerTest(one_kilobyte_a_set()) {}
  static ServerLimits one_kilobyte_a_set() {
    ServerLimits limits;
    limits.kept_bytes_of_one_set = 1024;
    return limits;
  }
};

TEST_F(SmallStorePracticeTest, ASetLargerThanItsShareOfTheStoreIsRefusedWithWhy) {
  auto answer = post(posted(mixed_review(), "make"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413) << answer->body;
  EXPECT_TRUE(holds(answer->body, "Too large to keep"));
  EXPECT_TRUE(holds(answer->body, "this server keeps at most 1 KB of one set, so that it keeps the other teachers"))
      << answer->body;
  EXPECT_TRUE(holds(answer->body, "Its sheets are in the journal: reprint them from the list of your sets"));
}

// Two teachers with accounts: the practice routes need a session, its token on a post, and show a
// teacher none of the other's sets.
class SignedInPracticeTest : public PracticeServerTest {
 protected:
  void SetUp() override {
    // The base class's set-up runs first, because signing in goes through the running server, and
    // the accounts must exist before that.
    PracticeServerTest::SetUp();
    service_.add_teacher("ms.khan", "correct horse");
    service_.add_teacher("mr.lee", "battery staple");
    khan_ = sign_in("ms.khan", "correct horse");
    lee_ = sign_in("mr.lee", "battery staple");
    // sign_in returns an empty string when it fails; stopping here keeps the tests from running as
    // if no one had signed in.
    ASSERT_FALSE(khan_.empty());
    ASSERT_FALSE(lee_.empty());
  }
  std::string sign_in(const std::string& name, const std::string& password) {
    auto answer = client().Post("/sign-in", httplib::Params{{"name", name}, {"password", password}});
    if (!answer || answer->status != 303) return "";
    const std::string cookie = answer->get_header_value("Set-Cookie");
    // Keeps "name=value" and drops the attributes after the first ";", since a Cookie header sends
    // back the pair alone.
    return cookie.substr(0, cookie.find(';'));
  }
  // Reads the token from the form as the given session sees it: 64 hexadecimal digits, or an empty
  // string when the page did not come or shows none.
  std::string csrf_of(const std::string& cookie) {
    auto page = get("/practice", cookie);
    if (!page) return "";
    std::smatch token;
    if (!std::regex_search(page->body, token, std::regex("name=\"csrf\" value=\"([0-9a-f]{64})\""))) return "";
    return token[1];
  }
  // The token is that of `cookie`, which need not be the cookie the post is sent with; the tests
  // use this to send a token without its session.
  httplib::Params with_token(httplib::Params params, const std::string& cookie) {
    params.emplace("csrf", csrf_of(cookie));
    return params;
  }

  std::string khan_;
  std::string lee_;
};

TEST_F(SignedInPracticeTest, ThePracticeRoutesNeedASessionAndKeepEachTeachersSets) {
  auto made = post(with_token(posted(mixed_review(), "make"), khan_), khan_);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->status, 303) << made->body;
  const std::string set_page = made->get_header_value("Location");
  auto page = get("/practice", khan_);
  ASSERT_TRUE(page);
  const std::string preview = preview_of(page->body);
  ASSERT_FALSE(preview.empty());
  EXPECT_EQ(get(preview, khan_)->status, 200);

  // Two ways of not being signed in: no cookie, and a cookie of the right form that belongs to no
  // session.
  for (const std::string& cookie : {std::string(), "sumforge-session=" + std::string(64, 'a')}) {
    for (const std::string& path :
         {std::string("/practice"), std::string("/practice?preset=division-facts"), preview}) {
      auto answer = get(path, cookie);
      ASSERT_TRUE(answer) << path;
      // A page or picture asked for without a session leads to the sign-in page, whereas the posts
      // below are refused with 403.
      EXPECT_EQ(answer->status, 303) << path;
      EXPECT_EQ(answer->get_header_value("Location"), "/sign-in") << path;
    }
    for (const char* action : {"make", "add-section", "preview"}) {
      // The token is ms.khan's real one, so the 403 shows that a token does not stand in for a
      // session.
      auto answer = post(with_token(posted(mixed_review(), action), khan_), cookie);
      ASSERT_TRUE(answer) << action;
      EXPECT_EQ(answer->status, 403) << action;
    }
  }
  // A post from another site's page, with the session's token that page cannot know.
  auto elsewhere = client().Post("/practice", {{"Cookie", khan_}, {"Origin", "http://evil.example"}},
                                 with_token(posted(mixed_review(), "make"), khan_));
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 403);
  // A post with no token, or the other teacher's.
  for (const std::string& token : {std::string(), csrf_of(lee_)}) {
    // For the empty string no csrf field is sent at all; the second round sends a real token from
    // another session.
    httplib::Params params = posted(mixed_review(), "make");
    if (!token.empty()) params.emplace("csrf", token);
    auto answer = post(params, khan_);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
  }
  // Only the first post, with its own session and token, made a set; the refused ones left the
  // count at 1.
  EXPECT_EQ(service_.makes(), 1);

  std::vector<std::string> khans = {set_page, set_page + "/pupils.pdf", set_page + "/keys.pdf"};
  for (const RecentSet& set : service_.sets({std::string("ms.khan"), std::nullopt, 0, 10})) {
    khans.push_back("/reprint/" + std::to_string(set.id) + "/key");
    khans.push_back("/reprint/" + std::to_string(set.id) + "/sheet");
  }
  // The set's page and its two PDFs make 3, and the three sheets add a key and a pupil's sheet
  // each: 3 + 3 * 2 = 9.
  ASSERT_EQ(khans.size(), 9u);
  for (const std::string& path : khans) {
    EXPECT_EQ(get(path, khan_)->status, 200) << path;
    auto other = get(path, lee_);
    ASSERT_TRUE(other) << path;
    // The other teacher gets "not found" and not "forbidden", so the answer does not tell that the
    // set exists.
    EXPECT_EQ(other->status, 404) << path;
    EXPECT_FALSE(holds(other->body, "%PDF")) << path;
  }
  // mr.lee has made nothing, so a single reprint link in his list would be to a set of the other
  // teacher.
  EXPECT_FALSE(holds(get("/sets", lee_)->body, "/reprint/"));
}

}  // namespace
}  // namespace sumforge
