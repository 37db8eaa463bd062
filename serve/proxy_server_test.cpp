// The server behind a reverse proxy, which the tests play: a client on this computer, whose
// address the server is told is the proxy's, sending the headers the proxy would add.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "serve/server.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The headers nginx adds for a browser at `address` that opened https://sumforge.school.lan/.
httplib::Headers from_the_school(const std::string& address = "192.0.2.7") {
  return {{"X-Forwarded-For", address},
          {"X-Forwarded-Proto", "https"},
          {"X-Forwarded-Host", "sumforge.school.lan"},
          {"Origin", "https://sumforge.school.lan"}};
}

httplib::Headers with(httplib::Headers headers, const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
  return headers;
}

constexpr std::string_view kRequestStart = "GET /sign-in HTTP/1.1\r\n";
constexpr std::string_view kRequestEnd = "Host: sumforge.school.lan\r\n\r\n";

bool sent(int socket, std::string_view bytes) {
  return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// An answer on `socket` to a request for the sign-in page, within a few seconds; `started` when
// kRequestStart was sent before.
bool answered(int socket, bool started = false) {
  if ((!started && !sent(socket, kRequestStart)) || !sent(socket, kRequestEnd)) return false;
  std::string answer;
  char buffer[4096];
  while (answer.find("</html>") == std::string::npos) {
    pollfd polled{socket, POLLIN, 0};
    if (poll(&polled, 1, 5000) != 1) return false;
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer.starts_with("HTTP/1.1 200");
}

int connected(int port, const char* source) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const timeval answer_time{10, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &answer_time, sizeof answer_time);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, source, &address.sin_addr);
  if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket;
  }
  close(socket);
  return -1;
}

// Opens 40 connections from 127.0.0.1, more than one address may hold with a request on its way,
// each with the start of a request; then, once another address's request is answered (the server
// takes connections in as they came, so it has taken the 40 in), whether the first's request is
// answered as it ends.
bool first_of_forty_kept(int port) {
  std::vector<int> sockets;
  bool kept = true;
  for (int i = 0; i < 40 && kept; ++i) {
    const int socket = connected(port, "127.0.0.1");
    kept = socket >= 0 && sent(socket, kRequestStart);
    if (socket >= 0) sockets.push_back(socket);
  }
  const int other = connected(port, "127.0.0.2");
  char byte;
  kept = kept && other >= 0 && sent(other, std::string(kRequestStart) + std::string(kRequestEnd)) &&
         recv(other, &byte, 1, 0) == 1 && answered(sockets.front(), true);
  if (other >= 0) close(other);
  for (int socket : sockets) close(socket);
  return kept;
}

class DirectServerTest : public testing::RunningServer {};

// A proxy in front that the server was not told of: the request is from wherever the proxy took it.
TEST_F(DirectServerTest, WithNoAccountARequestCarryingAnyForwardingHeaderIsRefused) {
  auto here = client().Get("/");
  ASSERT_TRUE(here);
  EXPECT_EQ(here->status, 200);
  for (const char* header : {"Forwarded", "X-Forwarded-For", "X-Forwarded-Proto", "X-Forwarded-Host", "X-Real-IP"}) {
    for (const char* path : {"/", "/sets"}) {
      auto page = client().Get(path, {{header, "127.0.0.1"}});
      ASSERT_TRUE(page) << header;
      EXPECT_EQ(page->status, 403) << header << " " << path;
    }
  }
}

class ProxiedServerTest : public testing::RunningServer {
 protected:
  explicit ProxiedServerTest(const std::string& proxy = "127.0.0.1")
      : RunningServer({}, {proxy, parse_public_origin("https://sumforge.school.lan")}) {}

  // The answer to a sign-in sent with `headers`.
  httplib::Result sign_in(const httplib::Headers& headers, const std::string& name, const std::string& password) {
    return client().Post("/sign-in", headers, httplib::Params{{"name", name}, {"password", password}});
  }
};

// Every teacher comes through the proxy, on connections of its address: only the bound of all
// connections holds for it. Another address is held to its own bound.
TEST_F(ProxiedServerTest, TheProxysConnectionsAreBoundedOnlyByTheirTotal) {
  service_.add_teacher("ms.khan", "correct horse");
  EXPECT_TRUE(first_of_forty_kept(port_));
}

TEST_F(ProxiedServerTest, WithNoAccountNothingThroughTheProxyIsServed) {
  for (const httplib::Headers& headers : {httplib::Headers{}, from_the_school("127.0.0.1")}) {
    auto page = client().Get("/", headers);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
    EXPECT_TRUE(holds(page->body, "sumforge teacher add NAME"));
    auto key = client().Get("/sets", headers);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->status, 403);
  }
}

TEST_F(ProxiedServerTest, ATeacherSignsInThroughTheProxyWithASecureCookie) {
  service_.add_teacher("ms.khan", "correct horse");
  auto signed_in = sign_in(from_the_school(), "ms.khan", "correct horse");
  ASSERT_TRUE(signed_in);
  ASSERT_EQ(signed_in->status, 303) << signed_in->body;
  const std::string cookie = signed_in->get_header_value("Set-Cookie");
  EXPECT_TRUE(cookie.starts_with("__Host-sumforge-session=")) << cookie;
  EXPECT_TRUE(holds(cookie, "; Secure")) << cookie;
  const std::string session = cookie.substr(0, cookie.find(';'));

  auto page = client().Get("/", with(from_the_school(), "Cookie", session));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The browser's Host as the proxy passes it when told to, in place of X-Forwarded-Host.
  httplib::Headers own_host = with(from_the_school(), "Cookie", session);
  own_host.erase("X-Forwarded-Host");
  own_host.emplace("Host", "sumforge.school.lan");
  page = client().Get("/", own_host);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  const Case refused[] = {
      {"another name through the proxy", with(from_the_school(), "X-Forwarded-Host", "evil.example"), 421},
      {"from another site", with(from_the_school(), "Origin", "https://evil.example"), 403},
      {"from the page over plain HTTP", with(from_the_school(), "Origin", "http://sumforge.school.lan"), 403},
      {"from the server's own address", with(from_the_school(), "Origin", "http://127.0.0.1:" + std::to_string(port_)),
       403},
  };
  for (const Case& c : refused) {
    auto answer = sign_in(c.headers, "ms.khan", "correct horse");
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what;
  }
}

TEST_F(ProxiedServerTest, EachBrowserBehindTheProxyIsThrottledByItsOwnAddress) {
  service_.add_teacher("ms.khan", "correct horse");
  for (int guess = 0; guess < 4; ++guess) {
    auto answer = sign_in(from_the_school("192.0.2.66"), "guess" + std::to_string(guess), "wrong horse");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
  }
  // What the client wrote in front of the proxy's own address is not its address.
  auto guesser = sign_in(from_the_school("203.0.113.1, 192.0.2.66"), "mr.lee", "wrong horse");
  ASSERT_TRUE(guesser);
  EXPECT_EQ(guesser->status, 429);
  auto teacher = sign_in(from_the_school("192.0.2.7"), "ms.khan", "correct horse");
  ASSERT_TRUE(teacher);
  EXPECT_EQ(teacher->status, 303) << "another address behind the same proxy";
}

// Told the proxy is elsewhere, the server takes this computer's requests as sent straight to it.
class ElsewhereProxiedServerTest : public ProxiedServerTest {
 protected:
  ElsewhereProxiedServerTest() : ProxiedServerTest("192.0.2.1") {}
};

TEST_F(ElsewhereProxiedServerTest, AnAddressButTheProxysIsHeldToTheBoundOfOneAddress) {
  service_.add_teacher("ms.khan", "correct horse");
  EXPECT_FALSE(first_of_forty_kept(port_));
}

TEST_F(ElsewhereProxiedServerTest, ForwardingHeadersFromAnyoneButTheProxyAreNotBelieved) {
  service_.add_teacher("ms.khan", "correct horse");
  httplib::Headers forged = with(from_the_school(), "Origin", "http://127.0.0.1:" + std::to_string(port_));
  forged.erase("X-Forwarded-Host");
  auto signed_in = sign_in(forged, "ms.khan", "correct horse");
  ASSERT_TRUE(signed_in);
  ASSERT_EQ(signed_in->status, 303);
  EXPECT_TRUE(signed_in->get_header_value("Set-Cookie").starts_with("sumforge-session="))
      << "not reached over HTTPS, whatever the request says";

  for (int guess = 0; guess < 4; ++guess) {
    sign_in(with(forged, "X-Forwarded-For", "192.0.2." + std::to_string(100 + guess)), "guess", "wrong horse");
  }
  auto refused = sign_in(with(forged, "X-Forwarded-For", "192.0.2.200"), "ms.khan", "correct horse");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429) << "the guesses all came from this computer";
  auto other_name = sign_in(with(forged, "X-Forwarded-Host", "evil.example"), "ms.khan", "correct horse");
  ASSERT_TRUE(other_name);
  EXPECT_EQ(other_name->status, 429) << "nor the name it says it was sent to (which through the proxy is a 421)";
}

}  // namespace
}  // namespace sumforge
