#include "serve/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "serve/form.h"
#include "serve/testing/fake_worksheet_service.h"

namespace sumforge {
namespace {

using testing::FakeWorksheetService;

httplib::Params form_of(const MakeRequest& request) {
  httplib::Params params;
  for (const auto& [name, value] : form_values_of(request)) params.emplace(name, value);
  return params;
}

httplib::Params with(httplib::Params params, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    params.erase(name);
    params.emplace(name, value);
  }
  return params;
}

MakeRequest class_set(int copies) {
  MakeRequest request;
  request.operation = "divide";
  request.first_digits = 4;
  request.second_digits = 2;
  request.problems = 24;
  request.copies = copies;
  request.owner_heading = "Room 12";
  return request;
}

// A port nobody listens on just now.
int free_port() {
  const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(socket_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(socket_fd);
  return bound ? ntohs(address.sin_port) : 0;
}

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(ServerLimits limits = {}) : server_(service_, errors_, limits) {
    port_ = server_.bind({"127.0.0.1", 0}).value_or(0);
  }
  void SetUp() override {
    ASSERT_GT(port_, 0);
    runner_ = std::thread([this] { server_.run(); });
  }
  void TearDown() override {
    server_.stop();
    runner_.join();
  }

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(10));
    return client;
  }
  // Posts the form and follows the answer to the set's page.
  std::string make_set(const MakeRequest& request) {
    auto made = client().Post("/make", form_of(request));
    EXPECT_TRUE(made);
    if (!made) return "";
    EXPECT_EQ(made->status, 303) << made->body;
    return made->get_header_value("Location");
  }

  FakeWorksheetService service_;
  std::ostringstream errors_;
  WorksheetServer server_;
  int port_ = 0;
  std::thread runner_;
};

TEST_F(ServerTest, TheFormPageOffersEveryChoicePrefilledAndWithItsLimits) {
  auto page = client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(holds(page->get_header_value("Content-Security-Policy"), "default-src 'none'"));
  const std::string& html = page->body;
  EXPECT_TRUE(holds(html, "<meta name=\"viewport\""));
  EXPECT_TRUE(holds(html, "name=\"owner\" value=\"Sumforge Demo School\""));
  for (const FormField& field : form_fields()) {
    EXPECT_TRUE(holds(html, "name=\"" + std::string(field.name) + "\"")) << field.name;
    EXPECT_TRUE(holds(html, std::string(field.hint))) << field.name;
  }
  EXPECT_TRUE(holds(html,
                    "name=\"problems\" value=\"24\" type=\"number\" inputmode=\"numeric\" min=\"3\" "
                    "max=\"99\" step=\"3\""));
  EXPECT_TRUE(holds(html, "<button type=\"submit\">Make</button>"));
  EXPECT_FALSE(holds(html, "<script"));
  EXPECT_TRUE(holds(html, "None yet"));

  auto style = client().Get("/style.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->status, 200);
  EXPECT_EQ(style->get_header_value("Content-Type"), "text/css; charset=utf-8");
}

TEST_F(ServerTest, MakeAnswersWithAPageOfTwoPdfLinksAndTheJournalListsTheSets) {
  const std::string set_page = make_set(class_set(3));
  ASSERT_TRUE(set_page.starts_with("/made/")) << set_page;
  EXPECT_EQ(service_.makes(), 1);

  auto page = client().Get(set_page);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(holds(page->body, "href=\"" + set_page + "/pupils.pdf\""));
  EXPECT_TRUE(holds(page->body, "href=\"" + set_page + "/keys.pdf\""));
  for (const char* part : {"/pupils.pdf", "/keys.pdf"}) {
    auto pdf = client().Get(set_page + part);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    EXPECT_TRUE(pdf->get_header_value("Content-Disposition").starts_with("inline; filename=\"sumforge-3-sheets-from-"));
    EXPECT_TRUE(pdf->body.starts_with("%PDF-")) << part;
  }

  auto form = client().Get("/");
  ASSERT_TRUE(form);
  for (const RecentSet& entry : service_.recent(3)) {
    const std::string id = std::to_string(entry.id);
    EXPECT_TRUE(holds(form->body, "href=\"/reprint/" + id + "/key\"")) << id;
    EXPECT_TRUE(holds(form->body, "href=\"/reprint/" + id + "/sheet\"")) << id;
  }
  auto key = client().Get("/reprint/2/key");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->status, 200);
  EXPECT_EQ(key->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(key->get_header_value("Content-Disposition"), "inline; filename=\"sumforge-set-2-key.pdf\"");
  EXPECT_TRUE(key->body.starts_with("%PDF-"));
}

TEST_F(ServerTest, WhatIsNotThereIsNotFoundAndAKnownPathTakesOneMethod) {
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* allowed;
  };
  const Case cases[] = {
      {"GET", "/nothing", 404, ""},
      {"GET", "/made/0123456789abcdef0123456789abcdef", 404, ""},
      {"GET", "/made/0123456789abcdef0123456789abcdef/keys.pdf", 404, ""},
      {"GET", "/made/../../etc/passwd", 404, ""},
      {"GET", "/reprint/99/key", 404, ""},
      {"GET", "/reprint/1/answers", 404, ""},
      {"GET", "/make", 405, "POST"},
      {"POST", "/", 405, "GET"},
      {"PUT", "/make", 405, "POST"},
      {"DELETE", "/reprint/1/key", 405, "GET"},
  };
  for (const Case& c : cases) {
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    auto answer = client().send(request);
    ASSERT_TRUE(answer) << c.method << " " << c.path;
    EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(answer->get_header_value("Allow"), c.allowed) << c.method << " " << c.path;
    EXPECT_TRUE(holds(answer->body, "<h1>")) << c.method << " " << c.path;
  }
  EXPECT_EQ(service_.makes(), 0);
}

// Each row changes fields of a good request; a refused row names the message the page shows.
TEST_F(ServerTest, RefusedValuesComeBackInTheFormWithWhatIsAllowed) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> changes;
    const char* message;  // nullptr: made
  };
  const Case cases[] = {
      {{{"first_digits", "5"}}, "Digits of the first number: 2 to 4, not 5"},
      {{{"first_digits", "1"}}, "Digits of the first number: 2 to 4, not 1"},
      {{{"first_digits", "two"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", ""}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "2.5"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", " 3"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "99999999999"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "3"}, {"second_digits", "4"}}, "Digits of the second number: 1 to 3 for this exercise, not 4"},
      {{{"second_digits", "0"}}, "Digits of the second number: 1 to 4 for this exercise, not 0"},
      {{{"program", "decimals"}, {"operation", "multiply"}, {"first_digits", "3"}, {"second_digits", "3"}},
       "Digits of the second number: 1 to 2 for this exercise, not 3"},
      {{{"program", "decimals"},
        {"operation", "multiply"},
        {"first_digits", "3"},
        {"second_digits", "2"},
        {"places", "3"}},
       nullptr},
      {{{"program", "decimals"},
        {"operation", "divide"},
        {"first_digits", "3"},
        {"second_digits", "2"},
        {"places", "3"}},
       "Decimal places: 1 to 2 for this exercise, not 3"},
      {{{"program", "decimals"}, {"operation", "add"}, {"first_digits", "2"}, {"places", "3"}}, nullptr},
      {{{"program", "decimals"}, {"operation", "add"}, {"first_digits", "3"}, {"places", "3"}},
       "Decimal places: 1 to 2 for this exercise, not 3"},
      {{{"program", "decimals"}, {"operation", "subtract"}, {"places", "0"}},
       "Decimal places: 1 to 2 for this exercise, not 0"},
      {{{"program", "decimals"}, {"places", ""}}, "Decimal places: decimals only"},
      {{{"program", "whole"}, {"places", ""}}, nullptr},
      {{{"program", "whole"}, {"places", "9"}}, nullptr},
      {{{"program", "whole"}, {"places", "x"}}, "Decimal places: decimals only"},
      {{{"problems", "3"}}, nullptr},
      {{{"problems", "99"}}, nullptr},
      {{{"problems", "100"}}, "Problems: a multiple of 3 from 3 to 99, not 100"},
      {{{"problems", "25"}}, "Problems: a multiple of 3 from 3 to 99, not 25"},
      {{{"problems", "0"}}, "Problems: a multiple of 3 from 3 to 99, not 0"},
      {{{"problems", "-3"}}, "Problems: a multiple of 3 from 3 to 99, not -3"},
      {{{"copies", "100"}}, nullptr},
      {{{"copies", "101"}}, "Sheets (one for each pupil, all different): 1 to 100 here"},
      {{{"copies", "0"}}, "Sheets: 1 to 500, not 0"},
      {{{"program", "fractions"}}, "Numbers: whole numbers or decimals"},
      {{{"operation", "modulo"}}, "Operation: addition, subtraction, multiplication or division"},
      {{{"paper", "legal"}}, "Paper: Letter or A4"},
      {{{"paper", "a4"}, {"owner", ""}}, nullptr},
  };
  int makes = 0;
  for (const Case& c : cases) {
    const std::string label = c.changes.front().first + "=" + c.changes.front().second;
    auto answer = client().Post("/make", with(form_of(class_set(1)), c.changes));
    ASSERT_TRUE(answer) << label;
    if (c.message == nullptr) {
      EXPECT_EQ(answer->status, 303) << label << ": " << answer->body;
      EXPECT_EQ(service_.makes(), ++makes) << label;
      continue;
    }
    EXPECT_EQ(answer->status, 400) << label;
    EXPECT_EQ(service_.makes(), makes) << label << ": the engine was asked";
    const std::string& html = answer->body;
    EXPECT_TRUE(holds(html, c.message)) << label << ": " << html;
    // The refused field is marked, and the form keeps every value sent.
    for (const auto& [name, value] : c.changes) {
      if (name != "program" && name != "operation" && name != "paper") {
        EXPECT_TRUE(holds(html, "name=\"" + name + "\" value=\"" + value + "\"")) << label << ": " << name;
      }
    }
    EXPECT_TRUE(holds(html, "aria-invalid=\"true\" autofocus")) << label;
    EXPECT_TRUE(holds(html, "name=\"owner\" value=\"Room 12\"")) << label;
  }
}

TEST_F(ServerTest, ARequestThatIsNotTheFormIsABadRequest) {
  struct Case {
    const char* what;
    std::string body;
    const char* content_type;
    const char* path;
    const char* message;
  };
  httplib::Params good = form_of(class_set(1));
  const std::string good_body = httplib::detail::params_to_query_str(good);
  httplib::Params without_paper = good;
  without_paper.erase("paper");
  const Case cases[] = {
      {"unknown field", good_body + "&colour=red", "application/x-www-form-urlencoded", "/make",
       "unknown field: colour"},
      {"field in the query", good_body, "application/x-www-form-urlencoded", "/make?seed=7", "unknown field: seed"},
      {"field twice", good_body + "&copies=2", "application/x-www-form-urlencoded", "/make",
       "field given twice: copies"},
      {"missing field", httplib::detail::params_to_query_str(without_paper), "application/x-www-form-urlencoded",
       "/make", "missing field: paper"},
      {"empty body", "", "application/x-www-form-urlencoded", "/make", "missing field: program"},
      {"not a form", "{\"copies\": 1}", "application/json", "/make", "application/x-www-form-urlencoded"},
  };
  for (const Case& c : cases) {
    auto answer = client().Post(c.path, c.body, c.content_type);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, 400) << c.what;
    EXPECT_TRUE(holds(answer->body, c.message)) << c.what << ": " << answer->body;
  }
  EXPECT_EQ(service_.makes(), 0);
}

TEST_F(ServerTest, EveryTextFromOutsideIsEscaped) {
  auto answer = client().Post(
      "/make", with(form_of(class_set(1)), {{"owner", "\"><script>alert(1)</script>&"}, {"problems", "<b>4</b>"}}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_FALSE(holds(answer->body, "<script>"));
  EXPECT_FALSE(holds(answer->body, "<b>4"));
  EXPECT_TRUE(holds(answer->body, "value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;\""));
  EXPECT_TRUE(holds(answer->body, "value=\"&lt;b&gt;4&lt;/b&gt;\""));
}

TEST_F(ServerTest, ABodyLargerThanTheBoundIsRefusedUnread) {
  const std::string huge(ServerLimits{}.max_body_bytes + 1, 'a');
  auto answer = client().Post("/make", "owner=" + huge, "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(service_.makes(), 0);
  auto after = client().Get("/");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(ServerTest, AFaultOfTheEngineIsAPageAndOneLineOfReport) {
  service_.make_fault = "Printer fault: disk full";
  auto answer = client().Post("/make", form_of(class_set(1)));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_TRUE(holds(answer->body, "<p>Printer fault: disk full</p>"));
  server_.stop();
  runner_.join();
  runner_ = std::thread([] {});
  EXPECT_EQ(errors_.str(), "sumforge serve: POST /make: Printer fault: disk full\n");
}

TEST_F(ServerTest, SixteenClientsAtOnceEachGetTheirOwnSet) {
  std::atomic<int> making{0};
  std::atomic<int> most_at_once{0};
  service_.while_making = [&] {
    int now = ++making;
    for (int seen = most_at_once; seen < now && !most_at_once.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --making;
  };
  constexpr int kClients = 16;
  std::vector<std::future<std::pair<std::string, std::string>>> answers;
  answers.reserve(kClients);
  for (int i = 0; i < kClients; ++i) {
    answers.push_back(std::async(std::launch::async, [this] {
      std::string set_page = make_set(class_set(2));
      auto pdf = client().Get(set_page + "/keys.pdf");
      return std::pair(set_page, pdf && pdf->status == 200 ? pdf->body.substr(0, 5) : std::string());
    }));
  }
  std::set<std::string> set_pages;
  for (auto& answer : answers) {
    auto [set_page, pdf] = answer.get();
    set_pages.insert(set_page);
    EXPECT_EQ(pdf, "%PDF-") << set_page;
  }
  EXPECT_EQ(set_pages.size(), static_cast<std::size_t>(kClients));
  EXPECT_EQ(service_.makes(), kClients);
  EXPECT_EQ(service_.recent(100).size(), static_cast<std::size_t>(2 * kClients));
  EXPECT_GT(most_at_once, 1);
}

TEST_F(ServerTest, StopAnswersTheRequestInFlightThenTakesNoMore) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  service_.while_making = [&] {
    entered.set_value();
    released.wait();
  };
  auto in_flight = std::async(std::launch::async, [this] { return client().Post("/make", form_of(class_set(1))); });
  entered.get_future().wait();
  auto stopping = std::async(std::launch::async, [this] { server_.stop(); });
  stopping.wait();
  release.set_value();
  auto answer = in_flight.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  runner_.join();
  runner_ = std::thread([] {});
  EXPECT_FALSE(client().Get("/"));
}

TEST_F(ServerTest, ManyOrOverlappingRangesGetTheWholeFileOnce) {
  const std::string pdf_path = make_set(class_set(2)) + "/keys.pdf";
  auto whole = client().Get(pdf_path);
  ASSERT_TRUE(whole);
  const std::string& pdf = whole->body;
  ASSERT_GT(pdf.size(), 100u);
  std::string thousands = "bytes=0-";
  for (int i = 1; i < 2000; ++i) thousands += ",0-";
  struct Case {
    std::string range;
    int status;
    std::string body;  // empty: several parts
  };
  const Case cases[] = {
      {"bytes=0-9", 206, pdf.substr(0, 10)},
      {"bytes=-5", 206, pdf.substr(pdf.size() - 5)},
      {"bytes=0-9,20-29", 206, ""},
      {thousands, 200, pdf},
      {"bytes=0-50,10-60", 200, pdf},
      {"bytes=20-29,0-9", 200, pdf},
      {"bytes=0-,-5", 200, pdf},
  };
  for (const Case& c : cases) {
    auto answer = client().Get(pdf_path, {{"Range", c.range}});
    ASSERT_TRUE(answer) << c.range.substr(0, 20);
    EXPECT_EQ(answer->status, c.status) << c.range.substr(0, 20);
    if (c.body.empty()) {
      EXPECT_TRUE(answer->get_header_value("Content-Type").starts_with("multipart/byteranges"));
      EXPECT_LT(answer->body.size(), 1000u);
    } else {
      EXPECT_EQ(answer->body, c.body) << c.range.substr(0, 20);
    }
  }
}

// A connection of its own, from `source` (any address of 127.0.0.0/8 is this machine's).
int connect_to(int port, const char* source = "127.0.0.1") {
  const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, source, &address.sin_addr);
  if (bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return socket_fd;
}

// Sends `request` whole and reads the answer until the server closes the connection.
std::string send_whole(int port, const std::string& request) {
  const int socket_fd = connect_to(port);
  if (socket_fd < 0 || send(socket_fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return "";
  std::string answer;
  char buffer[4096];
  for (ssize_t count; (count = recv(socket_fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, count);
  close(socket_fd);
  return answer;
}

TEST_F(ServerTest, OnlyTheNamesTheServerListensAsAreAnswered) {
  const std::string port = std::to_string(port_);
  struct Case {
    std::string host;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"rebound.example:" + port, 421},
      {"127.0.0.1:1", 421},
      {"127.0.0.1", 421},
  };
  for (const Case& c : cases) {
    auto answer = client().Get("/", {{"Host", c.host}});
    ASSERT_TRUE(answer) << c.host;
    EXPECT_EQ(answer->status, c.status) << c.host;
    EXPECT_TRUE(holds(answer->body, "<h1>")) << c.host;
  }
  EXPECT_TRUE(send_whole(port_, "GET / HTTP/1.0\r\n\r\n").starts_with("HTTP/1.1 400 "));
  EXPECT_TRUE(send_whole(port_, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n")
                  .starts_with("HTTP/1.1 200 "));
  EXPECT_EQ(service_.makes(), 0);
}

ServerLimits with_request_time(std::chrono::milliseconds time) {
  ServerLimits limits;
  limits.request_time = time;
  return limits;
}

// Clients that send a request a byte at a time and never finish it, each on its own connection.
class SlowClients {
 public:
  SlowClients(int port, int count, const char* source) {
    for (int i = 0; i < count; ++i) {
      const int socket_fd = connect_to(port, source);
      if (socket_fd >= 0) sockets_.push_back(socket_fd);
    }
    dribbler_ = std::thread([this] {
      while (!done_) {
        for (int socket_fd : sockets_) send(socket_fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~SlowClients() {
    done_ = true;
    dribbler_.join();
    for (int socket_fd : sockets_) close(socket_fd);
  }
  std::size_t count() const { return sockets_.size(); }
  // Whether the server closed the first one within `time`.
  bool first_closed_within(std::chrono::seconds time) const {
    pollfd polled{sockets_.front(), POLLIN, 0};
    char byte;
    return poll(&polled, 1, static_cast<int>(std::chrono::milliseconds(time).count())) == 1 &&
           recv(sockets_.front(), &byte, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  std::vector<int> sockets_;
  std::atomic<bool> done_{false};
  std::thread dribbler_;
};

class SlowClientTest : public ServerTest {
 protected:
  SlowClientTest() : ServerTest(with_request_time(std::chrono::milliseconds(1000))) {}
};

TEST_F(SlowClientTest, RequestsAreAnsweredWhileSlowClientsHoldTheirConnections) {
  // Another address's slow clients; then as many again from the normal client's own address.
  for (const char* source : {"127.0.0.2", "127.0.0.1"}) {
    SlowClients slow(port_, 100, source);
    ASSERT_EQ(slow.count(), 100u);
    for (int i = 0; i < 5; ++i) {
      auto page = client().Get("/");
      ASSERT_TRUE(page) << source << " " << i;
      EXPECT_EQ(page->status, 200);
      EXPECT_EQ(make_set(class_set(1)).substr(0, 6), "/made/");
    }
    EXPECT_TRUE(slow.first_closed_within(std::chrono::seconds(10))) << source;
  }
  // Alone, a slow client has its connection until the request time is out.
  SlowClients alone(port_, 1, "127.0.0.3");
  EXPECT_TRUE(alone.first_closed_within(std::chrono::seconds(10)));
}

TEST_F(SlowClientTest, AStopEndsTheRunWhateverSlowClientsDo) {
  SlowClients slow(port_, 50, "127.0.0.2");
  ASSERT_TRUE(client().Get("/"));
  server_.stop();
  auto joined = std::async(std::launch::async, [this] { runner_.join(); });
  EXPECT_EQ(joined.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  joined.wait();
  runner_ = std::thread([] {});
}

TEST(WorksheetServer, APortInUseIsNotShared) {
  FakeWorksheetService service;
  std::ostringstream errors;
  WorksheetServer first(service, errors);
  const std::optional<int> port = first.bind({"127.0.0.1", 0});
  ASSERT_TRUE(port);
  std::thread runner([&] { first.run(); });
  WorksheetServer second(service, errors);
  EXPECT_FALSE(second.bind({"127.0.0.1", *port}));
  EXPECT_EQ(errno, EADDRINUSE);
  EXPECT_FALSE(second.bind({"0.0.0.0", *port}));
  first.stop();
  runner.join();
}

TEST(WorksheetServer, AStopBeforeRunKeepsItFromServing) {
  FakeWorksheetService service;
  std::ostringstream errors;
  WorksheetServer server(service, errors);
  ASSERT_TRUE(server.bind({"127.0.0.1", 0}));
  server.stop();
  EXPECT_TRUE(server.run());
}

TEST(ListenAddress, IsAddrColonPort) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, int>> address;
  };
  const Case cases[] = {
      {"127.0.0.1:8421", std::pair("127.0.0.1", 8421)},
      {"0.0.0.0:80", std::pair("0.0.0.0", 80)},
      {"localhost:0", std::pair("localhost", 0)},
      {"[::1]:8421", std::pair("::1", 8421)},
      {"[fe80::1]:65535", std::pair("fe80::1", 65535)},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {":8421", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:-1", std::nullopt},
      {"127.0.0.1:84x", std::nullopt},
      {"127.0.0.1:000008421", std::nullopt},
      {"::1:8421", std::nullopt},
      {"[]:8421", std::nullopt},
      {"exa mple:8421", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ListenAddress> address = parse_listen_address(c.text);
    ASSERT_EQ(address.has_value(), c.address.has_value()) << c.text;
    if (address) {
      EXPECT_EQ(address->host, c.address->first) << c.text;
      EXPECT_EQ(address->port, c.address->second) << c.text;
    }
  }
  EXPECT_EQ(address_url({"::1", 8421}), "http://[::1]:8421/");
  EXPECT_EQ(address_url({"127.0.0.1", 80}), "http://127.0.0.1:80/");
}

TEST(Serve, ABadAddressIsAUsageErrorAndABusyOneAFault) {
  FakeWorksheetService service;
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(serve(service, "8421", out, errors), kServeBadArguments);
  EXPECT_EQ(errors.str(),
            "sumforge serve: --listen takes ADDR:PORT, for example 127.0.0.1:8421 or 0.0.0.0:8421, not 8421\n");

  // A holder that would share its port, as a server with SO_REUSEPORT does.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(holder, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
  const int port = free_port();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  errors.str("");
  const std::string busy = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(serve(service, busy, out, errors), kServeFailed);
  EXPECT_EQ(errors.str(), "sumforge serve: cannot listen on " + busy + ": Address already in use\n");
  EXPECT_EQ(out.str(), "");
  close(holder);
}

struct ServeRun {
  int status = -1;
  std::string out;
  std::string errors;
};

// Runs serve() on `host` and a free port until it has answered a page, then sends SIGTERM to the
// process, as Ctrl-C or kill does. The signal is blocked in this thread (and so in every thread
// started from it), so that only the server's waiter takes it.
ServeRun serve_until_sigterm(const std::string& host, int& port) {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &term, &previous);

  port = free_port();
  FakeWorksheetService service;
  std::ostringstream out;
  std::ostringstream errors;
  auto served = std::async(std::launch::async,
                           [&] { return serve(service, host + ":" + std::to_string(port), out, errors); });
  httplib::Client client("127.0.0.1", port);
  bool answered = false;
  for (int attempt = 0; attempt < 200 && !answered; ++attempt) {
    auto page = client.Get("/");
    answered = page && page->status == 200;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(answered);
  kill(getpid(), SIGTERM);
  ServeRun run;
  EXPECT_EQ(served.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  run.status = served.get();
  run.out = out.str();
  run.errors = errors.str();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return run;
}

TEST(Serve, SigtermStopsTheServerCleanly) {
  int port = 0;
  const ServeRun run = serve_until_sigterm("127.0.0.1", port);
  EXPECT_EQ(run.status, kServeStopped);
  EXPECT_EQ(run.out, "Serving worksheets on http://127.0.0.1:" + std::to_string(port) + "/ (Ctrl-C stops)\nStopped.\n");
  EXPECT_EQ(run.errors, "");
}

TEST(Serve, TheSchoolNetworkGetsAddressesToOpenAndAWarningForPlainHttp) {
  int port = 0;
  const ServeRun run = serve_until_sigterm("0.0.0.0", port);
  EXPECT_EQ(run.status, kServeStopped);
  EXPECT_TRUE(run.out.starts_with("Serving worksheets on http://")) << run.out;
  EXPECT_TRUE(holds(run.out, ":" + std::to_string(port) + "/ (Ctrl-C stops)\n")) << run.out;
  EXPECT_FALSE(holds(run.out, "0.0.0.0")) << run.out;
  EXPECT_TRUE(run.errors.starts_with("sumforge serve: warning: plain HTTP beyond this computer")) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

}  // namespace
}  // namespace sumforge
