// The class pages through the server, on the fake service: the lists and a class's pupils escaped,
// the scores form that saves every score of a post or none, the charts, and who may reach them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <sstream>
#include <thread>

#include "serve/class_pages.h"
#include "serve/server.h"
#include "serve/testing/fake_worksheet_service.h"

namespace sumforge {
namespace {

using testing::FakeWorksheetService;

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

const std::string kRoom = "Room <12> & \"B\"";

ClassList room() {
  return {kRoom,
          {{"Zoë <b>O'Hara</b>", "core", true, "<script>alert(1)</script>"},
           {"Ana", "2", false, ""},
           {"Ben", "1", false, "no sheet"}}};
}

class ClassServerTest : public ::testing::Test {
 protected:
  ClassServerTest() : server_(service_, errors_) { port_ = server_.bind({"127.0.0.1", 0}).value_or(0); }
  void SetUp() override {
    ASSERT_GT(port_, 0);
    service_.add_class(room(), "2026-12-21 09:30:00", 20);
    runner_ = std::thread([this] { server_.run(); });
  }
  void TearDown() override {
    server_.stop();
    runner_.join();
  }
  httplib::Result get(const std::string& path, const std::string& cookie = "") {
    httplib::Client client("127.0.0.1", port_);
    return client.Get(path, cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}});
  }
  httplib::Result post_scores(const httplib::Params& params, const std::string& cookie = "") {
    httplib::Client client("127.0.0.1", port_);
    return client.Post(class_path(kRoom) + "/scores",
                       cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}}, params);
  }
  // The kept score of set `id`: correct and seconds, -1 for none.
  std::pair<int, int> kept(long id) {
    const std::vector<PupilNewestSheet> sheets = service_.class_sheets(kRoom).value_or(std::vector<PupilNewestSheet>{});
    for (const PupilNewestSheet& sheet : sheets) {
      if (sheet.set_id == id) return {sheet.correct.value_or(-1), sheet.seconds.value_or(-1)};
    }
    return {-2, -2};
  }

  FakeWorksheetService service_;
  std::ostringstream errors_;
  WorksheetServer server_;
  int port_ = 0;
  std::thread runner_;
};

TEST_F(ClassServerTest, TheListsAndAClassShowTheirNamesEscaped) {
  auto classes = get("/classes");
  ASSERT_TRUE(classes);
  EXPECT_EQ(classes->status, 200);
  const std::string& list = classes->body;
  EXPECT_TRUE(holds(list, "Room &lt;12&gt; &amp; &quot;B&quot;</a>")) << list;
  EXPECT_TRUE(holds(list, "<td>3</td><td>2026-12-21 09:30:00</td>"));
  EXPECT_TRUE(holds(list, "href=\"" + class_path(kRoom) + "\""));
  EXPECT_FALSE(holds(list, kRoom));
  auto form = get("/");
  ASSERT_TRUE(form);
  EXPECT_TRUE(holds(form->body, "<a href=\"/classes\">Classes</a>")) << "the form links to the classes";

  auto page = get(class_path(kRoom));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200) << page->body;
  const std::string& html = page->body;
  EXPECT_TRUE(holds(html, "<td>Zoë &lt;b&gt;O&#39;Hara&lt;/b&gt;</td><td>core</td><td>large</td>"
                          "<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"))
      << html;
  EXPECT_FALSE(holds(html, "<script"));
  EXPECT_TRUE(holds(html, "<td>Ana</td><td>2</td><td>normal</td><td></td>"));
  EXPECT_TRUE(holds(html, class_path(kRoom) + "/progress.pdf"));
  EXPECT_TRUE(holds(html, class_path(kRoom) + "/scores"));

  for (const std::string& path : {std::string("/classes/Nobody"), std::string("/classes/Nobody/scores"),
                                  std::string("/classes/Nobody/progress.pdf")}) {
    auto missing = get(path);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << path;
  }
}

TEST_F(ClassServerTest, TheScoresFormSavesEveryScoreOfAPost) {
  auto form = get(class_path(kRoom) + "/scores");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->status, 200);
  EXPECT_TRUE(holds(form->body, "name=\"correct-1001\""));
  EXPECT_TRUE(holds(form->body, "name=\"time-1002\""));
  EXPECT_TRUE(holds(form->body, "<td>Ben</td><td colspan=\"3\">No sheet made yet</td>"));

  auto saved = post_scores({{"correct-1001", "18"}, {"time-1001", "3:05"}, {"correct-1002", "20"}, {"time-1002", ""}});
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 303) << saved->body;
  EXPECT_EQ(kept(1001), std::pair(18, 185));
  EXPECT_EQ(kept(1002), std::pair(20, -1));
  auto shown = get(saved->get_header_value("Location"));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(holds(shown->body, "The scores are saved."));
  EXPECT_TRUE(holds(shown->body, "name=\"correct-1001\" aria-label=\"Zoë &lt;b&gt;O&#39;Hara&lt;/b&gt;: correct of 20\" "
                                 "value=\"18\""))
      << shown->body;
  EXPECT_TRUE(holds(shown->body, "value=\"3:05\""));
}

TEST_F(ClassServerTest, AScoreRefusedKeepsNoneOfThePostAndSaysWhyBesideItsField) {
  struct Case {
    httplib::Params sent;
    long refused;
    std::string_view why;
  };
  const std::vector<Case> cases = {
      {{{"correct-1001", "12"}, {"correct-1002", "21"}}, 1002, "the correct count is 0 to 20"},
      {{{"correct-1001", "12"}, {"correct-1002", "-1"}}, 1002, "the correct count is 0 to 20"},
      {{{"correct-1001", "12"}, {"correct-1002", "ten"}}, 1002, "the correct count is 0 to 20"},
      {{{"correct-1001", "12"}, {"correct-1002", "7"}, {"time-1002", "3:5"}}, 1002, "a time as M:SS"},
      {{{"correct-1002", "7"}, {"correct-1001", "12"}, {"time-1001", "3:60"}}, 1001, "a time as M:SS"},
      {{{"correct-1001", "12"}, {"correct-4242", "3"}}, 4242, "is no pupil&#39;s of this class"},
  };
  for (const Case& refused : cases) {
    auto answer = post_scores(refused.sent);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << refused.why;
    const std::string& html = answer->body;
    EXPECT_TRUE(holds(html, "Nothing is saved: ")) << html;
    const std::string beside = "id=\"refusal-" + std::to_string(refused.refused) + "\">";
    if (refused.refused != 4242) {
      EXPECT_TRUE(holds(html, beside)) << refused.why;
      EXPECT_TRUE(holds(html.substr(html.find(beside)), std::string(refused.why))) << html;
      EXPECT_TRUE(holds(html, "value=\"12\"")) << "the values sent show again";
    } else {
      EXPECT_TRUE(holds(html, refused.why)) << html;
    }
    EXPECT_EQ(kept(1001), std::pair(-1, -1)) << refused.why;
    EXPECT_EQ(kept(1002), std::pair(-1, -1)) << refused.why;
  }
}

TEST_F(ClassServerTest, TheChartsAreAPdf) {
  ASSERT_TRUE(post_scores({{"correct-1001", "15"}}));
  auto charts = get(class_path(kRoom) + "/progress.pdf");
  ASSERT_TRUE(charts);
  ASSERT_EQ(charts->status, 200);
  EXPECT_EQ(charts->get_header_value("Content-Type"), "application/pdf");
  EXPECT_TRUE(charts->body.starts_with("%PDF-"));
  EXPECT_TRUE(holds(charts->body, "%%EOF"));
}

// With accounts, the class pages need a session, and the scores form its token.
TEST_F(ClassServerTest, WithAccountsThePagesNeedASessionAndThePostItsToken) {
  service_.add_teacher("ms.khan", "correct horse");
  for (const std::string& path : {std::string("/classes"), class_path(kRoom), class_path(kRoom) + "/scores",
                                  class_path(kRoom) + "/progress.pdf"}) {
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
  auto no_session = post_scores({{"correct-1001", "9"}});
  ASSERT_TRUE(no_session);
  EXPECT_EQ(no_session->status, 403);
  auto no_token = post_scores({{"correct-1001", "9"}}, cookie);
  ASSERT_TRUE(no_token);
  EXPECT_EQ(no_token->status, 403);
  EXPECT_EQ(kept(1001), std::pair(-1, -1));

  auto form = get(class_path(kRoom) + "/scores", cookie);
  ASSERT_TRUE(form);
  std::smatch token;
  ASSERT_TRUE(std::regex_search(form->body, token, std::regex("name=\"csrf\" value=\"([0-9a-f]{64})\"")));
  auto saved = post_scores({{"correct-1001", "9"}, {"csrf", token[1]}}, cookie);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 303) << saved->body;
  EXPECT_EQ(kept(1001), std::pair(9, -1));
}

}  // namespace
}  // namespace sumforge
