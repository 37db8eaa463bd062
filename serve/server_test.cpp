#include "serve/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A journal that fails costs no sheets, and every page that relies on it says so.
TEST_F(ServerTest, AJournalThatFailsIsSaidOnThePages) {
  service_.journal_fault = "journal /srv/journal.sqlite: disk I/O error";
  auto form = client().Get("/");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_TRUE(holds(form->body, "<button type=\"submit\">Make</button>"));
  EXPECT_TRUE(holds(form->body, "The journal cannot be read just now, so sets made now may not be kept to reprint: "
                                "journal /srv/journal.sqlite: disk I/O error"))
      << form->body;
  const std::string made_path = make_set(class_set(2));
  auto made = client().Get(made_path);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 200);
  EXPECT_TRUE(holds(made->body, "their sheets and answer keys cannot be reprinted later")) << made->body;
  EXPECT_FALSE(holds(made->body, "every set stays in the list of recent sets"));
  auto reprint = client().Get("/reprint/1/key");
  ASSERT_TRUE(reprint);
  EXPECT_EQ(reprint->status, 500);
  EXPECT_TRUE(holds(reprint->body, "disk I/O error"));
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

  const int holder = socket(AF_INET, SOCK_STREAM, 0);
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

// The signal is sent to the process, as Ctrl-C or kill does; it is blocked in this thread (and so
// in every thread started from it), so that only the server's waiter takes it.
TEST(Serve, SigtermStopsTheServerCleanly) {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &term, &previous);

  const int port = free_port();
  ASSERT_GT(port, 0);
  FakeWorksheetService service;
  std::ostringstream out;
  std::ostringstream errors;
  auto served =
      std::async(std::launch::async, [&] { return serve(service, "127.0.0.1:" + std::to_string(port), out, errors); });
  httplib::Client client("127.0.0.1", port);
  bool answered = false;
  for (int attempt = 0; attempt < 200 && !answered; ++attempt) {
    auto page = client.Get("/");
    answered = page && page->status == 200;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(answered);
  kill(getpid(), SIGTERM);
  ASSERT_EQ(served.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(served.get(), kServeStopped);
  EXPECT_EQ(out.str(),
            "Serving worksheets on http://127.0.0.1:" + std::to_string(port) + "/ (Ctrl-C stops)\nStopped.\n");
  EXPECT_EQ(errors.str(), "");
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace sumforge
