// The route table itself: every route answers the methods it does not take with 405, and each
// route's "who may use it" holds, over every route the server has.
#include "serve/routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <set>
#include <string>

#include "serve/form.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Ms Khan's made set, her journaled sheet 1 and her class "Year 3/4"; Mr Lee has nothing.
class RouteTableTest : public testing::RunningServer {
 protected:
  void SetUp() override {
    RunningServer::SetUp();
    service_.add_teacher("ms.khan", "correct horse");
    service_.add_teacher("mr.lee", "battery staple");
    service_.add_class({"Year 3/4", {{"Ida", "1", false, ""}}}, "2026-12-21 09:30:00", 20, "ms.khan");
    khan_ = sign_in("ms.khan", "correct horse");
    lee_ = sign_in("mr.lee", "battery staple");
    ASSERT_FALSE(khan_.empty());
    ASSERT_FALSE(lee_.empty());
    httplib::Params form;
    for (const auto& [name, value] : form_values_of(service_.defaults())) form.emplace(name, value);
    form.emplace("csrf", csrf_of(khan_));
    auto made = client().Post("/make", {{"Cookie", khan_}}, form);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 303) << made->body;
    khan_set_ = made->get_header_value("Location");
  }

  std::string sign_in(const std::string& name, const std::string& password) {
    auto answer = client().Post("/sign-in", httplib::Params{{"name", name}, {"password", password}});
    if (!answer || answer->status != 303) return "";
    const std::string cookie = answer->get_header_value("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }
  std::string csrf_of(const std::string& cookie) {
    auto page = client().Get("/", {{"Cookie", cookie}});
    const std::string before = "name=\"csrf\" value=\"";
    const std::size_t at = page ? page->body.find(before) : std::string::npos;
    return at == std::string::npos ? "" : page->body.substr(at + before.size(), 64);
  }
  // `method` at `path` as the session of `cookie` ("" for none) sends it, a POST with its token.
  httplib::Result send(const std::string& method, const std::string& path, const std::string& cookie) {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    httplib::Client browser = client();
    if (method == "GET") return browser.Get(path, headers);
    const httplib::Params form{{"csrf", cookie.empty() ? std::string(64, 'a') : csrf_of(cookie)}};
    if (method == "POST") return browser.Post(path, headers, form);
    if (method == "PUT") return browser.Put(path, headers, "", "text/plain");
    if (method == "PATCH") return browser.Patch(path, headers, "", "text/plain");
    return browser.Delete(path, headers);
  }
  // An address of each route's pattern, naming Ms Khan's things.
  std::string example_of(const Route& route) const {
    const std::map<std::string, std::string> examples = {
        {"/", "/"},
        {"/style\\.css", "/style.css"},
        {"/sign-in", "/sign-in"},
        {"/sign-out", "/sign-out"},
        {"/make", "/make"},
        {"/made/([0-9a-f]{32})", khan_set_},
        {"/made/([0-9a-f]{32})/(pupils|keys)\\.pdf", khan_set_ + "/keys.pdf"},
        {"/sets", "/sets"},
        {"/reprint/([0-9]{1,18})/(key|sheet)", "/reprint/1/key"},
        {"/sets/([0-9]{1,18})/(pupils|keys)\\.pdf", "/sets/1/keys.pdf"},
        {"/practice", "/practice"},
        {"/practice/preview\\.png", "/practice/preview.png"},
        {"/classes", "/classes"},
        {"/rosters", "/rosters"},
        {"/marks", "/marks"},
        {"/marks/([0-9a-f]{32})", "/marks/0123456789abcdef0123456789abcdef"},
        {"/classes/([^/]+)", "/classes/Year%203%2F4"},
        {"/classes/([^/]+)/make", "/classes/Year%203%2F4/make"},
        {"/classes/([^/]+)/scores", "/classes/Year%203%2F4/scores"},
        {"/classes/([^/]+)/progress\\.pdf", "/classes/Year%203%2F4/progress.pdf"},
        {"/classes/([^/]+)/pupils/([^/]+)\\.json", "/classes/Year%203%2F4/pupils/Ida.json"},
        {"/answer\\.css", "/answer.css"},
        {"/answers\\.js", "/answers.js"},
        {"/answer", "/answer"},
        {"/answer/submit", "/answer/submit"},
        {"/classes/([^/]+)/answers", "/classes/Year%203%2F4/answers"},
        {"/classes/([^/]+)/answers/open", "/classes/Year%203%2F4/answers/open"},
        {"/classes/([^/]+)/answers/close", "/classes/Year%203%2F4/answers/close"},
        {"/classes/([^/]+)/answers/release", "/classes/Year%203%2F4/answers/release"},
        {"/sets/([0-9]{1,18})/answers", "/sets/1/answers"},
        {"/sets/([0-9]{1,18})/answers/open", "/sets/1/answers/open"},
        {"/sets/([0-9]{1,18})/answers/close", "/sets/1/answers/close"},
        {"/sets/([0-9]{1,18})/answers/release", "/sets/1/answers/release"},
    };
    auto found = examples.find(route.pattern);
    return found == examples.end() ? "" : found->second;
  }

  std::string khan_;
  std::string lee_;
  std::string khan_set_;
};

TEST_F(RouteTableTest, EveryRouteAnswersTheMethodsItDoesNotTakeWith405AndThoseItTakes) {
  std::map<std::string, std::set<std::string>> methods_at;
  for (const Route& route : server_.route_table().routes()) {
    ASSERT_NE(example_of(route), "") << route.pattern << ": a route with no example address here";
    methods_at[example_of(route)].insert(std::string(route.method));
  }
  for (const auto& [path, taken] : methods_at) {
    std::string allow;
    for (const char* method : {"GET", "POST"}) {
      if (taken.contains(method)) allow += (allow.empty() ? "" : ", ") + std::string(method);
    }
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      if (taken.contains(method)) continue;
      auto answer = send(method, path, khan_);
      ASSERT_TRUE(answer) << method << " " << path;
      EXPECT_EQ(answer->status, 405) << method << " " << path;
      EXPECT_EQ(answer->get_header_value("Allow"), allow) << method << " " << path;
    }
  }
  auto nowhere = send("GET", "/classes/Year%203%2F4/nothing", khan_);
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(nowhere->status, 404);
}

TEST_F(RouteTableTest, EachRouteIsForWhomItsAccessSays) {
  for (const Route& route : server_.route_table().routes()) {
    const std::string method(route.method);
    const std::string path = example_of(route);
    ASSERT_NE(path, "") << route.pattern;
    const std::string asked = method + " " + path;
    auto stranger = send(method, path, "");
    ASSERT_TRUE(stranger) << asked;
    if (route.access == RouteAccess::anyone) {
      EXPECT_NE(stranger->status, 403) << asked;
      EXPECT_NE(stranger->get_header_value("Location"), "/sign-in") << asked;
      continue;
    }
    // A teacher's route, and an owner's, need a session.
    if (method == "GET") {
      EXPECT_EQ(stranger->status, 303) << asked;
      EXPECT_EQ(stranger->get_header_value("Location"), "/sign-in") << asked;
    } else {
      EXPECT_EQ(stranger->status, 403) << asked;
    }
    if (route.access != RouteAccess::owner) continue;
    // An owner's route shows the thing to its teacher, and to another teacher as a thing not there.
    auto other = send(method, path, lee_);
    ASSERT_TRUE(other) << asked;
    EXPECT_EQ(other->status, 404) << asked;
    EXPECT_FALSE(holds(other->body, "Ida")) << asked;
    EXPECT_FALSE(holds(other->body, "%PDF")) << asked;
    auto owner = send(method, path, khan_);
    ASSERT_TRUE(owner) << asked;
    EXPECT_NE(owner->status, 404) << asked << ": " << owner->body;
  }
}

}  // namespace
}  // namespace sumforge
