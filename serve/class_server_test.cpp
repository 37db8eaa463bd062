// The class pages through the server, on the fake service: the lists and a class's pupils escaped,
// a class list imported, a sheet made for each pupil, the scores form that saves every score of a
// post or none on the day given, the charts, and who may reach them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <sstream>
#include <thread>

#include "runtime/calendar_day.h"
#include "serve/class_forms.h"
#include "serve/class_pages.h"
#include "serve/server.h"
#include "serve/testing/fake_worksheet_service.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

using testing::FakeWorksheetService;

// The tests look for fragments of the HTML as text, so a change in the order of attributes or in
// spacing fails them even where a browser would show the same page.
bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Holds the characters that HTML and addresses must encode: angle brackets, an ampersand, quotes
// and spaces. Most tests use this class, so a missed escape shows up in many of them.
const std::string kRoom = "Room <12> & \"B\"";

// Three pupils in three different tiers, with markup in both a name and a note. The tests count on
// the first two having sheets, sets 1001 and 1002, and on Ben having none.
ClassList room() {
  return {kRoom,
          {{"Zoë <b>O'Hara</b>", "core", true, "<script>alert(1)</script>"},
           {"Ana", "2", false, ""},
           {"Ben", "1", false, "no sheet"}}};
}

// Runs each test against a real HTTP server backed by the fake service, which starts out with the
// class of room(). The tests send requests through the helpers below and then look into service_
// directly, so that they check what was kept and not just what a page says.
class ClassServerTest : public testing::RunningServer {
 protected:
  void SetUp() override {
    // Added before the base's SetUp, so the class is there from the first request on. The 20 is
    // the number of problems on a sheet, which is also the highest correct count the tests may
    // send.
    service_.add_class(room(), "2026-12-21 09:30:00", 20);
    RunningServer::SetUp();
  }
  static httplib::Headers with_cookie(const std::string& cookie) {
    // An empty string stands for no session: no Cookie header is sent at all, rather than an empty
    // one.
    return cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}};
  }
  httplib::Result get(const std::string& path, const std::string& cookie = "") {
    return client().Get(path, with_cookie(cookie));
  }
  httplib::Result post(const std::string& path, const httplib::Params& params, const std::string& cookie = "") {
    return client().Post(path, with_cookie(cookie), params);
  }
  // The form as a browser sends one of enctype multipart/form-data.
  httplib::Result post_multipart(const std::string& path, const httplib::MultipartFormDataItems& items,
                                 const std::string& cookie = "") {
    return client().Post(path.c_str(), with_cookie(cookie), items);
  }
  // The scores of class `name`, done today unless the post says when.
  httplib::Result post_scores(httplib::Params params, const std::string& cookie = "", const std::string& name = kRoom) {
    // httplib's Params is a multimap, so adding the day without this check would send two
    // "done_on" values whenever a test sets its own.
    if (!params.contains("done_on")) params.emplace("done_on", local_today());
    return post(class_path(name) + "/scores", params, cookie);
  }
  // The kept score of set `id`: correct and seconds, -1 for none.
  std::pair<int, int> kept(long id, const std::string& name = kRoom, const Viewer& viewer = std::nullopt) {
    // An unknown class, or one hidden from `viewer`, is treated as a class without sheets and ends
    // in the -2 below.
    const std::vector<PupilNewestSheet> sheets =
        service_.class_sheets(name, viewer).value_or(std::vector<PupilNewestSheet>{});
    for (const PupilNewestSheet& sheet : sheets) {
      if (sheet.set_id == id) return {sheet.correct.value_or(-1), sheet.seconds.value_or(-1)};
    }
    // Differs from the -1 of a set without a score, so a test that expects {-1, -1} also proves
    // that the set is still listed for the class.
    return {-2, -2};
  }
};

TEST_F(ClassServerTest, TheListsAndAClassShowTheirNamesEscaped) {
  auto classes = get("/classes");
  ASSERT_TRUE(classes);
  EXPECT_EQ(classes->status, 200);
  const std::string& list = classes->body;
  EXPECT_TRUE(holds(list, "Room &lt;12&gt; &amp; &quot;B&quot;</a>")) << list;
  EXPECT_TRUE(holds(list, "<td data-label=\"Pupils\">3</td><td data-label=\"Added\">2026-12-21 09:30:00</td>"));
  EXPECT_TRUE(holds(list, "href=\"" + class_path(kRoom) + "\""));
  EXPECT_FALSE(holds(list, kRoom));
  auto form = get("/");
  ASSERT_TRUE(form);
  EXPECT_TRUE(holds(form->body, "<a href=\"/classes\">Classes</a>")) << "the form links to the classes";

  auto page = get(class_path(kRoom));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200) << page->body;
  const std::string& html = page->body;
  EXPECT_TRUE(holds(html, ">Zoë &lt;b&gt;O&#39;Hara&lt;/b&gt;</a></td><td data-label=\"Tier\">core</td>"
                          "<td data-label=\"Print\">large</td><td data-label=\"Notes\">&lt;script&gt;alert(1)&lt;/script&gt;</td>"))
      << html;
  EXPECT_FALSE(holds(html, "<script"));
  EXPECT_TRUE(holds(html, ">Ana</a></td><td data-label=\"Tier\">2</td><td data-label=\"Print\">normal</td>"
                          "<td data-label=\"Notes\"></td>"));
  EXPECT_TRUE(holds(html, class_path(kRoom) + "/progress.pdf"));
  EXPECT_TRUE(holds(html, class_path(kRoom) + "/scores"));

  for (const std::string& path : {std::string("/classes/Nobody"), std::string("/classes/Nobody/scores"),
                                  std::string("/classes/Nobody/progress.pdf")}) {
    auto missing = get(path);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << path;
  }
}

// Each pupil's name on the class's page links to everything kept of them, as JSON for their family.
TEST_F(ClassServerTest, APupilsDataIsExportedFromTheClassPage) {
  auto page = get(class_path(kRoom));
  ASSERT_TRUE(page);
  std::smatch link;
  ASSERT_TRUE(std::regex_search(page->body, link, std::regex("<a href=\"([^\"]*/pupils/Ana\\.json)\" download")))
      << page->body;
  auto exported = get(link[1]);
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->status, 200);
  EXPECT_EQ(exported->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(exported->get_header_value("Content-Disposition"), "attachment; filename=\"sumforge-pupil.json\"");
  EXPECT_TRUE(holds(exported->body, "\"name\": \"Ana\"")) << exported->body;
  EXPECT_TRUE(holds(page->body, "/pupils/Zo%C3%AB%20%3Cb%3EO&#39;Hara%3C%2Fb%3E.json\"")) << page->body;
  auto escaped = get(class_path(kRoom) + "/pupils/Zo%C3%AB%20%3Cb%3EO%27Hara%3C%2Fb%3E.json");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->status, 200);
  for (const std::string& path : {class_path(kRoom) + "/pupils/Nobody.json", std::string("/classes/Nobody/pupils/Ana.json")}) {
    auto missing = get(path);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << path;
  }
}

// A "/" in a class's name is %2F in its address: every page of the class is still its own, and each
// address takes only its own method.
TEST_F(ClassServerTest, AClassWhoseNameHoldsASlashHasItsPages) {
  const std::string name = "Year 3/4";
  service_.add_class({name, {{"Ida", "1", false, ""}}}, "2026-12-21 09:30:00", 20);
  const std::string path = class_path(name);
  ASSERT_TRUE(holds(path, "%2F")) << path;
  for (const auto& [page, status] : std::vector<std::pair<std::string, int>>{
           {path, 200}, {path + "/scores", 200}, {path + "/progress.pdf", 200}, {path + "/make", 405},
           {path + "/other", 404}, {"/classes/Year%203/scores", 404}}) {
    auto answer = get(page);
    ASSERT_TRUE(answer) << page;
    EXPECT_EQ(answer->status, status) << page;
  }
  auto page = get(path);
  ASSERT_TRUE(page);
  EXPECT_TRUE(holds(page->body, ">Ida</a></td>")) << page->body;
  auto posted = post(path, {});
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
  EXPECT_EQ(posted->get_header_value("Allow"), "GET");
}

TEST_F(ClassServerTest, TheScoresFormSavesEveryScoreOfAPost) {
  auto form = get(class_path(kRoom) + "/scores");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->status, 200);
  EXPECT_TRUE(holds(form->body, "name=\"correct-1001\""));
  EXPECT_TRUE(holds(form->body, "name=\"time-1002\""));
  EXPECT_TRUE(holds(form->body, "<td data-label=\"Pupil\">Ben</td><td colspan=\"2\">No sheet made yet</td>"));

  auto saved = post_scores({{"correct-1001", "18"}, {"time-1001", "3:05"}, {"correct-1002", "20"}, {"time-1002", ""}});
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 303) << saved->body;
  EXPECT_EQ(kept(1001), std::pair(18, 185));
  EXPECT_EQ(kept(1002), std::pair(20, -1));
  auto shown = get(saved->get_header_value("Location"));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(holds(shown->body, "The scores are saved."));
  EXPECT_TRUE(holds(shown->body, "<label for=\"correct-1001\">Correct</label>"));
  EXPECT_TRUE(holds(shown->body, "name=\"correct-1001\" aria-label=\"Zoë &lt;b&gt;O&#39;Hara&lt;/b&gt;: correct of 20\" "
                                 "value=\"18\""))
      << shown->body;
  EXPECT_TRUE(holds(shown->body, "value=\"3:05\""));
}

// One sheet is scored by the code or the number printed on it, its own form beside the class's
// list; what is refused is told beside its field, with the values typed, and nothing is kept.
TEST_F(ClassServerTest, ASheetIsScoredByTheCodeOnIt) {
  auto form = get(class_path(kRoom) + "/scores");
  ASSERT_TRUE(form);
  for (const char* field : {"sheet", "sheet_correct", "sheet_time", "sheet_done_on"}) {
    EXPECT_TRUE(holds(form->body, "name=\"" + std::string(field) + "\"")) << field;
  }
  const std::string today = local_today();
  const struct {
    httplib::Params sent;
    std::string field;  // refused; "" when kept
    std::string why = {};
  } cases[] = {
      {{{"sheet", " 102 "}, {"sheet_correct", "17"}, {"sheet_time", "2:30"}, {"sheet_done_on", today}}, ""},
      {{{"sheet", ""}, {"sheet_correct", "17"}, {"sheet_done_on", today}}, "sheet", "type the code"},
      {{{"sheet", "K7QF<3>"}, {"sheet_correct", "17"}, {"sheet_done_on", today}}, "sheet", "is K7QF&lt;3&gt;"},
      {{{"sheet", "101"}, {"sheet_correct", "x"}, {"sheet_done_on", today}}, "sheet_correct", "problems right"},
      {{{"sheet", "101"}, {"sheet_correct", "21"}, {"sheet_done_on", today}}, "sheet_correct", "0 to 20"},
      {{{"sheet", "101"}, {"sheet_correct", "7"}, {"sheet_time", "3:5"}, {"sheet_done_on", today}}, "sheet_time",
       "a time as M:SS"},
      {{{"sheet", "101"}, {"sheet_correct", "7"}, {"sheet_done_on", "9999-01-01"}}, "sheet_done_on", "still to come"},
  };
  for (const auto& each : cases) {
    auto answer = post(class_path(kRoom) + "/scores", each.sent);
    ASSERT_TRUE(answer);
    if (each.field.empty()) {
      EXPECT_EQ(answer->status, 303) << answer->body;
      EXPECT_EQ(kept(1002), std::pair(17, 150));
      continue;
    }
    EXPECT_EQ(answer->status, 400) << each.why;
    EXPECT_TRUE(holds(answer->body, "id=\"" + each.field + "-refusal\">")) << answer->body;
    EXPECT_TRUE(holds(answer->body, each.why)) << answer->body;
    EXPECT_TRUE(holds(answer->body, "name=\"sheet_correct\" aria-describedby")) << answer->body;
    EXPECT_EQ(kept(1001), std::pair(-1, -1)) << each.why;
  }
  auto other = post(class_path("Nobody") + "/scores", {{"sheet", "101"}, {"sheet_correct", "1"}, {"sheet_done_on", today}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
}

// Every value refused is told at once, each beside its field and in the list at the top, and
// nothing of the post is kept.
TEST_F(ClassServerTest, ScoresRefusedKeepNoneOfThePostAndAreToldAllAtOnce) {
  struct Case {
    httplib::Params sent;
    std::vector<std::string> refused;  // the fields, in the order of the class
    std::string_view why;
  };
  const std::vector<Case> cases = {
      {{{"correct-1001", "12"}, {"correct-1002", "21"}}, {"correct-1002"}, "the correct count is 0 to 20"},
      {{{"correct-1001", "12"}, {"correct-1002", "7"}, {"time-1002", "3:5"}}, {"time-1002"}, "a time as M:SS"},
      {{{"correct-1001", "12"}, {"time-1001", "600:00"}}, {"time-1001"}, "a time as M:SS, as 3:05, up to 599:59"},
      {{{"correct-1001", "ten"}, {"time-1001", "3:60"}, {"correct-1002", "-1"}},
       {"correct-1001", "time-1001", "correct-1002"},
       "the correct count is 0 to 20"},
      {{{"correct-1001", "12"}, {"correct-4242", "3"}}, {"correct-4242"}, "is no pupil&#39;s of this class"},
  };
  for (const Case& refused : cases) {
    auto answer = post_scores(refused.sent);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << refused.why;
    const std::string& html = answer->body;
    EXPECT_TRUE(holds(html, "Nothing is saved: ")) << html;
    EXPECT_TRUE(holds(html, std::string(refused.why))) << html;
    for (const std::string& field : refused.refused) {
      EXPECT_TRUE(holds(html, "href=\"#" + field + "\"")) << field << " is listed at the top";
      if (field != "correct-4242") {
        EXPECT_TRUE(holds(html, "id=\"" + field + "-refusal\">")) << field << " is told beside it";
        EXPECT_TRUE(holds(html, "aria-describedby=\"" + field + "-refusal\" aria-invalid=\"true\"")) << html;
      }
    }
    const auto times = [&](std::string_view part) {
      std::size_t count = 0;
      for (std::size_t at = html.find(part); at != std::string::npos; at = html.find(part, at + 1)) ++count;
      return count;
    };
    const std::size_t beside = refused.refused.front() == "correct-4242" ? 0 : refused.refused.size();
    EXPECT_EQ(times("aria-invalid=\"true\""), beside) << html;
    EXPECT_EQ(times(" autofocus"), beside == 0 ? 0 : 1) << "the first refused field alone takes the focus";
    if (refused.sent.begin()->second == "12") {
      EXPECT_TRUE(holds(html, "value=\"12\"")) << "the values sent show again";
    }
    EXPECT_EQ(kept(1001), std::pair(-1, -1)) << refused.why;
    EXPECT_EQ(kept(1002), std::pair(-1, -1)) << refused.why;
  }
}

TEST_F(ClassServerTest, TheChartsAreAPdf) {
  // Posts a score first, so that the charts are asked for with a result to draw.
  ASSERT_TRUE(post_scores({{"correct-1001", "15"}}));
  auto charts = get(class_path(kRoom) + "/progress.pdf");
  ASSERT_TRUE(charts);
  ASSERT_EQ(charts->status, 200);
  EXPECT_EQ(charts->get_header_value("Content-Type"), "application/pdf");
  // A PDF opens with "%PDF-" and closes with "%%EOF"; finding both shows that the body was not cut
  // short before its end marker.
  EXPECT_TRUE(charts->body.starts_with("%PDF-"));
  EXPECT_TRUE(holds(charts->body, "%%EOF"));
}

// The day comes from the form: today unless changed, and refused beside its field when it is no
// day or one still to come.
TEST_F(ClassServerTest, TheScoresAreDoneOnTheDayGiven) {
  auto form = get(class_path(kRoom) + "/scores");
  ASSERT_TRUE(form);
  // form_field_html adds the id after the attributes given by scores_page, which is why it comes
  // last here. A fresh form has today both as its latest day and as its value.
  EXPECT_TRUE(holds(form->body, "<input type=\"date\" required max=\"" + local_today() + "\" value=\"" + local_today() + "\" id=\"done_on\""))
      << form->body;
  // No day at all, a month 13, another way of writing dates, and a real day that is still to come.
  for (const std::string day : {"", "2026-13-01", "14/12/2026", "9999-01-01"}) {
    auto refused = post_scores({{"correct-1001", "12"}, {"done_on", day}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << day;
    EXPECT_TRUE(holds(refused->body, "id=\"done_on-refusal\">")) << refused->body;
    EXPECT_TRUE(holds(refused->body, "value=\"12\"")) << "the values sent show again";
    EXPECT_EQ(kept(1001), std::pair(-1, -1)) << day;
  }
  // Sent as multipart, as the page's own form does, while the other score posts here are
  // urlencoded; both have to be read alike. "2:40" is 160 seconds.
  auto saved = post_multipart(class_path(kRoom) + "/scores", {{"correct-1001", "12", "", ""},
                                                             {"time-1001", "2:40", "", ""},
                                                             {"done_on", "2026-12-14", "", ""}});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 303) << saved->body;
  EXPECT_EQ(service_.done_on(1001), "2026-12-14");
  EXPECT_EQ(kept(1001), std::pair(12, 160));
}

// A class list pasted on the page is kept as the visitor's, read by the class lists' reader: a
// fault with its line and column, beside its field, escaped; nothing kept of a refused one.
TEST_F(ClassServerTest, ImportsAClassListFromItsCsvText) {
  service_.add_class({"Oak", {{"Ida", "1", false, ""}}}, "2026-12-21 09:30:00", 20, "ada");
  const std::string header = "name,tier,print,notes\r\n";
  const struct {
    httplib::Params sent;
    std::string field;
    std::string why;
  } refusals[] = {
      {{{"name", " 3C"}, {"csv", header + "Kim,1,,\r\n"}}, "name", "a class&#39;s name is 1 to 40"},
      {{{"name", "3C"}, {"csv", header + "Kim,1,,\r\n<b>Al</b>,x y,,\r\n"}}, "csv", "line 3, column 11: the tier"},
      {{{"name", "3C"}, {"csv", "name,tier\r\nKim,1\r\n"}}, "csv", "line 1, column"},
      {{{"name", kRoom}, {"csv", header + "Kim,1,,\r\n"}}, "name", "is kept already: tick Replace"},
      {{{"name", "oak"}, {"csv", header + "Kim,1,,\r\n"}, {"replace", "yes"}}, "name",
       "choose another name for this class</p>"},
      {{{"name", ".."}, {"csv", header + "Kim,1,,\r\n"}}, "name", "a class&#39;s name does not start with a dot"},
  };
  for (const auto& refusal : refusals) {
    auto answer = post("/classes", refusal.sent);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << refusal.why;
    const std::string& html = answer->body;
    const std::string beside = "id=\"" + refusal.field + "-refusal\">";
    ASSERT_TRUE(holds(html, beside)) << html;
    EXPECT_TRUE(holds(html.substr(html.find(beside)), refusal.why)) << html;
    EXPECT_FALSE(holds(html, "<b>Al")) << "the text sent shows escaped";
  }
  EXPECT_FALSE(service_.class_list("3C", std::nullopt));
  EXPECT_EQ(service_.class_list("Oak", "ada")->pupils[0].name, "Ida");

  auto kept_class = post("/classes", {{"name", "3C"}, {"csv", header + "Zoë Ng,2,large,\r\nKim,1,,\"front, left\"\r\n"}});
  ASSERT_TRUE(kept_class);
  ASSERT_EQ(kept_class->status, 303) << kept_class->body;
  EXPECT_EQ(kept_class->get_header_value("Location"), class_path("3C"));
  EXPECT_EQ(service_.class_list("3C", std::nullopt),
            (ClassList{"3C", {{"Zoë Ng", "2", true, ""}, {"Kim", "1", false, "front, left"}}}));
  // A file of 200 pupils, larger than an urlencoded form may be, stands in for the text.
  std::string big = header;
  for (int number = 1; number <= 200; ++number) big += "Pupil Number " + std::to_string(number) + ",1,normal,quiet; near the door\r\n";
  auto uploaded = post_multipart("/classes", {{"name", "Hall", "", ""}, {"csv", "ignored", "", ""},
                                              {"csv_file", big, "hall.csv", "text/csv"}});
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 303) << uploaded->body;
  EXPECT_EQ(service_.class_list("Hall", std::nullopt)->pupils.size(), 200U);

  auto replaced = post("/classes", {{"name", kRoom}, {"csv", header + "Kim,1,,\r\n"}, {"replace", "yes"}});
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->status, 303);
  EXPECT_EQ(service_.class_list(kRoom, std::nullopt)->pupils.size(), 1U);
}

// The class's make form: a preset, or the tiers' text, refused beside its field; made, a page of
// two PDFs named for the class, and each pupil's newest sheet is the one just made.
TEST_F(ClassServerTest, MakesASheetForEachPupilOfTheClass) {
  auto page = get(class_path(kRoom));
  ASSERT_TRUE(page);
  EXPECT_TRUE(holds(page->body, "action=\"" + class_path(kRoom) + "/make\"")) << page->body;
  for (const std::string tier : {"1", "2", "core"}) {
    EXPECT_TRUE(holds(page->body, "<label for=\"tier-" + tier + "\">Tier " + tier + "</label>\n<select")) << tier;
  }
  EXPECT_TRUE(holds(page->body, "<option value=\"column-addition\">Column addition with carrying</option>"));
  EXPECT_TRUE(holds(page->body, "<details class=\"advanced\">\n<summary>Advanced</summary>")) << "closed at first";
  EXPECT_TRUE(holds(page->body, "<option value=\"\" selected>As each sheet says</option>\n<option value=\"en\">"))
      << "the sheets' language, each tier's own at first";
  EXPECT_TRUE(holds(page->body,
                    "The sheets of a class made here have at most 12,000 problems (sheets \u00d7 "
                    "problems a sheet) on 500 pages and their keys; sumforge make --class makes more."));
  const std::string make = class_path(kRoom) + "/make";
  const std::string tiers = "[tier.1]\npreset = \"drill-times-0-5\"\n";
  const httplib::Params every_tier = {{"tier-1", "column-addition"}, {"tier-2", "column-addition"},
                                      {"tier-core", "column-addition"}};
  const auto with = [&](httplib::Params more) {
    more.insert(every_tier.begin(), every_tier.end());
    return more;
  };
  const struct {
    httplib::Params sent;
    std::string field;
    std::string why;
  } refusals[] = {
      {{{"tier-1", ""}, {"tiers", " \r\n"}}, "tier-1", "choose a sheet for tier 1"},
      {{{"tier-1", "column-addition"}, {"tier-core", "division-facts"}}, "tier-2", "choose a sheet for tier 2"},
      {with({{"tiers", tiers}}), "tiers", "not both"},
      {with({{"seed", "12x"}}), "seed", "the set number"},
      {with({{"language", "it"}}), "language", "en, de, fr, es or nl"},
      {{{"tier-1", "column-addition"}, {"tier-2", "none-such\"\n[x]"}, {"tier-core", "division-facts"}},
       "tier-2",
       "no preset none-such&quot;"},
      {{{"tiers", tiers + "<b>"}}, "tiers", "the tiers&#39; sheets"},
      {{{"tiers", tiers}}, "tiers", "tier 2 of class"},
  };
  for (const auto& refusal : refusals) {
    auto answer = post(make, refusal.sent);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << refusal.why;
    const std::string& html = answer->body;
    const std::string beside = "id=\"" + refusal.field + "-refusal\">";
    ASSERT_TRUE(holds(html, beside)) << refusal.why << html;
    EXPECT_TRUE(holds(html.substr(html.find(beside)), refusal.why)) << html;
    EXPECT_FALSE(holds(html, "<b>")) << "the text sent shows escaped";
  }
  auto too_long = post_multipart(make, {{"tiers", std::string(kLongestTiersText + 1, 'a'), "", ""}});
  ASSERT_TRUE(too_long);
  EXPECT_EQ(too_long->status, 400);
  EXPECT_TRUE(holds(too_long->body, "up to 16 KiB")) << too_long->body;
  EXPECT_EQ(kept(1001), std::pair(-1, -1));
  ASSERT_EQ(service_.class_sheets(kRoom, std::nullopt).value()[0].set_id, 1001);

  auto made = post(make, with({{"seed", "41"}}));
  ASSERT_TRUE(made);
  ASSERT_EQ(made->status, 303) << made->body;
  auto shown = get(made->get_header_value("Location"));
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->status, 200);
  EXPECT_TRUE(holds(shown->body, "3 sheets, one for each pupil")) << shown->body;
  EXPECT_TRUE(holds(shown->body, "Pupils&#39; sheets: class-Room-12-B-sheets.pdf"));
  EXPECT_TRUE(holds(shown->body, "href=\"" + class_path(kRoom) + "/scores\""));
  for (const auto& [part, name] : {std::pair("/pupils.pdf", "class-Room-12-B-sheets.pdf"),
                                   std::pair("/keys.pdf", "class-Room-12-B-keys.pdf")}) {
    auto pdf = get(made->get_header_value("Location") + part);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200);
    EXPECT_TRUE(pdf->body.starts_with("%PDF-"));
    EXPECT_EQ(pdf->get_header_value("Content-Disposition"), std::string("inline; filename=\"") + name + "\"");
  }
  const std::vector<PupilNewestSheet> sheets = service_.class_sheets(kRoom, std::nullopt).value();
  for (const PupilNewestSheet& sheet : sheets) EXPECT_GE(sheet.set_id.value_or(0), 1003) << sheet.pupil.name;
}

// With accounts, the class pages need a session, and the scores form its token.
TEST_F(ClassServerTest, WithAccountsThePagesNeedASessionAndThePostItsToken) {
  service_.add_teacher("ms.khan", "correct horse");
  for (const std::string& path : {std::string("/classes"), class_path(kRoom), class_path(kRoom) + "/scores",
                                  class_path(kRoom) + "/progress.pdf", class_path(kRoom) + "/pupils/Ana.json"}) {
    auto answer = get(path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 303) << path;
    EXPECT_EQ(answer->get_header_value("Location"), "/sign-in") << path;
  }
  httplib::Client client("127.0.0.1", port_);
  auto signed_in = client.Post("/sign-in", httplib::Params{{"name", "ms.khan"}, {"password", "correct horse"}});
  ASSERT_TRUE(signed_in);
  const std::string set_cookie = signed_in->get_header_value("Set-Cookie");
  const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
  for (const std::string& path : {class_path(kRoom) + "/scores", class_path(kRoom) + "/make", std::string("/classes")}) {
    auto no_session = post(path, {{"correct-1001", "9"}, {"tier-1", "column-addition"}});
    ASSERT_TRUE(no_session);
    EXPECT_EQ(no_session->status, 403) << path;
    auto no_token = post(path, {{"correct-1001", "9"}, {"tier-1", "column-addition"}}, cookie);
    ASSERT_TRUE(no_token);
    EXPECT_EQ(no_token->status, 403) << path;
  }
  EXPECT_EQ(kept(1001), std::pair(-1, -1));

  // With accounts, the empty page's advice makes a class that shows to her: the import on the
  // page first, then the command line's class add with her login, or class owner.
  auto none_yet = get("/classes", cookie);
  ASSERT_TRUE(none_yet);
  const std::string advice = none_yet->body.substr(0, none_yet->body.find("<h2>Import a class list</h2>"));
  EXPECT_TRUE(holds(advice, "No class list of yours is kept yet: import one below")) << advice;
  EXPECT_TRUE(holds(advice, "sumforge class add NAME FILE.csv --teacher ms.khan")) << advice;
  EXPECT_TRUE(holds(advice, "sumforge class owner NAME ms.khan")) << advice;
  EXPECT_LT(advice.find("import one below"), advice.find("sumforge class add"));

  // A class of no teacher shows to none once there are accounts, and another teacher's is as one
  // never kept.
  service_.add_class({"4K", {{"Ida", "1", false, ""}}}, "2026-12-21 09:30:00", 20, "ms.khan");
  service_.add_class({"4L", {{"Lu", "1", false, ""}}}, "2026-12-21 09:30:00", 20, "mr.lee");
  auto classes = get("/classes", cookie);
  ASSERT_TRUE(classes);
  EXPECT_TRUE(holds(classes->body, ">4K</a>"));
  EXPECT_FALSE(holds(classes->body, "Room")) << classes->body;
  EXPECT_FALSE(holds(classes->body, "4L"));
  for (const std::string& name : {kRoom, std::string("4L")}) {
    for (const std::string& path : {class_path(name), class_path(name) + "/scores", class_path(name) + "/progress.pdf"}) {
      auto hidden = get(path, cookie);
      ASSERT_TRUE(hidden);
      EXPECT_EQ(hidden->status, 404) << path;
      EXPECT_TRUE(holds(hidden->body, "No class list of yours is named")) << "as an unknown class";
    }
  }

  EXPECT_EQ(get(class_path("4L") + "/pupils/Lu.json", cookie)->status, 404) << "another teacher's pupil";
  EXPECT_EQ(get(class_path("4K") + "/pupils/Ida.json", cookie)->status, 200);
  auto form = get(class_path("4K") + "/scores", cookie);
  ASSERT_TRUE(form);
  std::smatch token;
  ASSERT_TRUE(std::regex_search(form->body, token, std::regex("name=\"csrf\" value=\"([0-9a-f]{64})\"")));
  const std::string csrf = token[1];
  auto others = post_scores({{"correct-1004", "9"}, {"csrf", csrf}}, cookie, "4L");
  ASSERT_TRUE(others);
  EXPECT_EQ(others->status, 404);
  EXPECT_EQ(post(class_path("4L") + "/make", {{"tier-1", "column-addition"}, {"csrf", csrf}}, cookie)->status, 404);
  auto saved = post_scores({{"correct-1003", "9"}, {"csrf", csrf}}, cookie, "4K");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 303) << saved->body;
  EXPECT_EQ(kept(1003, "4K", "ms.khan"), std::pair(9, -1));

  // Her import is hers; the name of another's is taken, and a made set is hers alone.
  const httplib::MultipartFormDataItems import_5m = {{"name", "5M", "", ""},
                                                     {"csv", "name,tier,print,notes\nMo,1,,\n", "", ""}};
  auto tokenless = post_multipart("/classes", import_5m, cookie);
  ASSERT_TRUE(tokenless);
  EXPECT_EQ(tokenless->status, 403) << "a multipart form carries its token too";
  httplib::MultipartFormDataItems with_token = import_5m;
  with_token.push_back({"csrf", csrf, "", ""});
  auto imported = post_multipart("/classes", with_token, cookie);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->status, 303) << imported->body;
  EXPECT_TRUE(service_.class_list("5M", "ms.khan"));
  EXPECT_FALSE(service_.class_list("5M", std::nullopt));
  auto taken = post("/classes", {{"name", "4l"}, {"csv", "name,tier,print,notes\nMo,1,,\n"}, {"csrf", csrf}}, cookie);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 400);
  EXPECT_TRUE(holds(taken->body, "choose another name for this class</p>")) << taken->body;
  EXPECT_FALSE(holds(taken->body, "taken")) << "another teacher's class is not said to be there";
  EXPECT_EQ(service_.class_list("4L", "mr.lee")->pupils[0].name, "Lu");
}

}  // namespace
}  // namespace sumforge
