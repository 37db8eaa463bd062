// The server behind a proxy that signs teachers in with the school's accounts and names the one it
// let in, in X-Remote-User. The tests play the proxy: a client on this computer, whose address the
// server is told is the proxy's, sending the headers the proxy would add.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "serve/server.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// What the proxy adds for the browser of a teacher the school's sign-in let in as `teacher`.
httplib::Headers vouched_for(const std::string& teacher, const std::string& cookie = "") {
  httplib::Headers headers = {{"X-Forwarded-For", "192.0.2.7"},
                              {"X-Forwarded-Proto", "https"},
                              {"X-Forwarded-Host", "sumforge.school.lan"},
                              {"Origin", "https://sumforge.school.lan"}};
  if (!teacher.empty()) headers.emplace("X-Remote-User", teacher);
  if (!cookie.empty()) headers.emplace("Cookie", cookie);
  return headers;
}

// "NAME=VALUE" of a Set-Cookie header.
std::string cookie_of(const httplib::Result& answer) {
  const std::string cookie = answer->get_header_value("Set-Cookie");
  return cookie.substr(0, cookie.find(';'));
}

std::string csrf_on(const std::string& page) {
  const std::string before = "name=\"csrf\" value=\"";
  const std::size_t start = page.find(before);
  if (start == std::string::npos) return "";
  return page.substr(start + before.size(), page.find('"', start + before.size()) - start - before.size());
}

PublicAccess school_sign_in(const std::string& proxy, std::vector<std::string> domains) {
  return {proxy, parse_public_origin("https://sumforge.school.lan"), "X-Remote-User", std::move(domains)};
}

class VouchedSignInTest : public testing::RunningServer {
 protected:
  explicit VouchedSignInTest(const PublicAccess& access = school_sign_in("127.0.0.1", {"school.example"}))
      : RunningServer({}, access) {}
};

TEST_F(VouchedSignInTest, TheNamedTeacherIsSignedInInASessionOfTheirOwn) {
  service_.add_teacher("ms.khan", "correct horse");
  auto first = client().Get("/", vouched_for("MS.KHAN"));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  EXPECT_TRUE(holds(first->body, "Signed in as <strong>ms.khan</strong>")) << "the account's own spelling";
  const std::string cookie = cookie_of(first);
  EXPECT_TRUE(cookie.starts_with("__Host-sumforge-session=")) << cookie;
  EXPECT_TRUE(holds(first->get_header_value("Set-Cookie"), "; Secure"));

  auto again = client().Get("/", vouched_for("ms.khan", cookie));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_FALSE(again->has_header("Set-Cookie")) << "the session it has goes on";

  // A form of the session is sent with its token, and from the page's own origin only.
  const std::string csrf = csrf_on(again->body);
  ASSERT_FALSE(csrf.empty());
  httplib::Headers elsewhere = vouched_for("ms.khan", cookie);
  elsewhere.erase("Origin");
  elsewhere.emplace("Origin", "https://evil.example");
  EXPECT_EQ(client().Post("/sign-out", elsewhere, httplib::Params{{"csrf", csrf}})->status, 403);
  EXPECT_EQ(client().Post("/sign-out", vouched_for("ms.khan", cookie), httplib::Params{{"csrf", "0"}})->status, 403);
  EXPECT_EQ(client().Post("/sign-out", vouched_for("ms.khan"), httplib::Params{{"csrf", csrf}})->status, 403)
      << "a form without its session's cookie";
  EXPECT_EQ(client().Post("/sign-out", vouched_for("ms.khan", cookie), httplib::Params{{"csrf", csrf}})->status, 303);
}

TEST_F(VouchedSignInTest, AnotherTeacherNamedInTheSameBrowserGetsANewSession) {
  service_.add_teacher("ms.khan", "correct horse");
  service_.add_teacher("mr.lee", "battery staple");
  auto khan = client().Get("/", vouched_for("ms.khan"));
  ASSERT_TRUE(khan);
  const std::string khan_cookie = cookie_of(khan);
  auto lee = client().Get("/", vouched_for("mr.lee", khan_cookie));
  ASSERT_TRUE(lee);
  ASSERT_EQ(lee->status, 200);
  EXPECT_TRUE(holds(lee->body, "Signed in as <strong>mr.lee</strong>"));
  EXPECT_NE(cookie_of(lee), khan_cookie);
  // Ms Khan's session ended with it: without the header her cookie signs in no one.
  auto old = client().Get("/", vouched_for("", khan_cookie));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->status, 303);
}

TEST_F(VouchedSignInTest, AnAccountIsMadeOnlyForTheAllowedDomain) {
  service_.add_teacher("ms.khan", "correct horse");
  struct Case {
    const char* named;
    int status;
  };
  const Case cases[] = {
      {"Ada@School.example", 200},
      {"bob@elsewhere.example", 403},
      {"bob@pupils.school.example", 403},
      {"ada+maths@school.example", 403},
      {"(null)", 403},
  };
  for (const Case& c : cases) {
    auto page = client().Get("/", vouched_for(c.named));
    ASSERT_TRUE(page) << c.named;
    EXPECT_EQ(page->status, c.status) << c.named;
  }
  ASSERT_TRUE(service_.teacher_stamp("Ada@School.example"));
  EXPECT_FALSE(service_.teacher_stamp("bob@elsewhere.example"));
  auto ada = client().Get("/", vouched_for("ada@school.example"));
  ASSERT_TRUE(ada);
  EXPECT_TRUE(holds(ada->body, "Signed in as <strong>Ada@School.example</strong>")) << "one account, made once";
  // The account has no password: none signs in to it.
  auto password =
      client().Post("/sign-in", vouched_for(""), httplib::Params{{"name", "Ada@School.example"}, {"password", ""}});
  ASSERT_TRUE(password);
  EXPECT_EQ(password->status, 401);
}

TEST_F(VouchedSignInTest, WithoutTheHeaderOrWithTwoNoOneIsSignedIn) {
  service_.add_teacher("ms.khan", "correct horse");
  auto unsigned_request = client().Get("/", vouched_for(""));
  ASSERT_TRUE(unsigned_request);
  EXPECT_EQ(unsigned_request->status, 303);
  EXPECT_EQ(unsigned_request->get_header_value("Location"), "/sign-in");
  httplib::Headers empty = vouched_for("");
  empty.emplace("X-Remote-User", "");
  EXPECT_EQ(client().Get("/", empty)->status, 303);
  httplib::Headers two = vouched_for("ms.khan");
  two.emplace("X-Remote-User", "mr.lee");
  auto both = client().Get("/", two);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->status, 403);
  EXPECT_FALSE(both->has_header("Set-Cookie"));
}

// With no account yet, the first teacher of the domain makes the first.
TEST_F(VouchedSignInTest, TheFirstSignInOfTheDomainMakesTheFirstAccount) {
  auto page = client().Get("/", vouched_for("ada@school.example"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200) << page->body;
  EXPECT_TRUE(service_.has_teachers());
}

// The header from anyone but the proxy, or from a proxy that was not told to name teachers, is
// anyone's to write: it signs in no one and makes no account.
struct Unbelieved {
  const char* what;
  PublicAccess access;

  friend void PrintTo(const Unbelieved& unbelieved, std::ostream* out) { *out << unbelieved.what; }
};

class UnbelievedHeaderTest : public VouchedSignInTest, public ::testing::WithParamInterface<Unbelieved> {
 protected:
  UnbelievedHeaderTest() : VouchedSignInTest(GetParam().access) {}
};

TEST_P(UnbelievedHeaderTest, SignsInNoOne) {
  service_.add_teacher("ms.khan", "correct horse");
  for (const char* named : {"ms.khan", "ada@school.example"}) {
    auto page = client().Get("/", vouched_for(named));
    ASSERT_TRUE(page) << named;
    EXPECT_EQ(page->status, 303) << named;
    EXPECT_FALSE(page->has_header("Set-Cookie")) << named;
  }
  EXPECT_FALSE(service_.teacher_stamp("ada@school.example"));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, UnbelievedHeaderTest,
    ::testing::Values(Unbelieved{"ProxyElsewhere", school_sign_in("192.0.2.1", {"school.example"})},
                      Unbelieved{"NoUserHeader", {"127.0.0.1", parse_public_origin("https://sumforge.school.lan")}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace sumforge
