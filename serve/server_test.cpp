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
#include "serve/sign_in.h"
#include "serve/transport.h"
#include "serve/testing/fake_worksheet_service.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

using testing::FakeWorksheetService;

// Params is a multimap, so emplace adds and does not replace: a name that form_values_of gave
// twice would be posted twice.
httplib::Params form_of(const ClassSetOrder& request) {
  httplib::Params params;
  for (const auto& [name, value] : form_values_of(request)) params.emplace(name, value);
  return params;
}

// Takes params by value, so the caller's good form stays as it was. Erasing first drops whatever
// the name held, so a change replaces instead of giving the field twice; a name the form lacks,
// such as csrf, is simply added.
httplib::Params with(httplib::Params params, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    params.erase(name);
    params.emplace(name, value);
  }
  return params;
}

// The good order that tests start from. The refusal rows lean on its numbers: with second_digits
// alone changed to 0, the message says 1 to 4, because first_digits is still 4.
ClassSetOrder class_set(int copies) {
  return {.parameters = {Operation::divide, 4, 2, 0, 24}, .copies = copies, .owner_heading = "Room 12"};
}

// A port nobody listens on just now.
int free_port() {
  // The address is zeroed and its port left at 0, which asks the kernel to choose one. The socket
  // is closed before returning, so the caller can bind the number itself.
  const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname overwrites address with the port that bind was given; it runs only if bind
  // succeeded.
  const bool bound = bind(socket_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(socket_fd);
  // The port is stored in network byte order, hence ntohs. A failed bind or lookup gives 0.
  return bound ? ntohs(address.sin_port) : 0;
}

// A plain, case-sensitive substring search, so an expectation must match the page's markup to the
// letter, with its quotes and spaces.
bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The fixture of the tests that need no account. client(), service_, server_, runner_, errors_ and
// port_ come from RunningServer.
class ServerTest : public testing::RunningServer {
 protected:
  // The limits go straight to the base constructor, so a derived fixture can change the clock or
  // the request time before the test body begins.
  explicit ServerTest(ServerLimits limits = {}) : RunningServer(limits) {}

  // Posts the form and follows the answer to the set's page.
  std::string make_set(const ClassSetOrder& request) {
    auto made = client().Post("/make", form_of(request));
    // The ASSERT macros return without a value and so cannot stand in a function that returns a
    // string. A failed request is recorded as a failure and gives an empty path instead.
    EXPECT_TRUE(made);
    if (!made) return "";
    // With another status the test goes on, and the returned path is empty if the answer has no
    // Location header.
    EXPECT_EQ(made->status, 303) << made->body;
    return made->get_header_value("Location");
  }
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
  // Walks the form's own table of fields, so a field added there is expected on the page without a
  // change here.
  for (const FormField& field : form_fields()) {
    EXPECT_TRUE(holds(html, "name=\"" + std::string(field.name) + "\"")) << field.name;
    EXPECT_TRUE(holds(html, std::string(field.hint))) << field.name;
  }
  // Pins the limits as the browser gets them: 24 is prefilled, and the minimum, maximum and step
  // say the same as the refusal message, a multiple of 3 from 3 to 99.
  EXPECT_TRUE(holds(html,
                    "name=\"problems\" value=\"24\" type=\"number\" inputmode=\"numeric\" min=\"3\" "
                    "max=\"99\" step=\"3\""));
  EXPECT_TRUE(holds(html, "<button type=\"submit\">Make</button>"));
  // The tag is searched for without its closing bracket, so a script tag with attributes would be
  // found too.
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
  // One post is one call of the service, however many copies it asks for; the journal below still
  // lists three entries, one for each sheet.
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
    // Only the start of the name is compared: 3 is the number of copies, and what follows depends
    // on the sheet numbers the service gave.
    EXPECT_TRUE(pdf->get_header_value("Content-Disposition").starts_with("inline; filename=\"sumforge-3-sheets-from-"));
    EXPECT_TRUE(pdf->body.starts_with("%PDF-")) << part;
  }

  auto form = client().Get("/");
  ASSERT_TRUE(form);
  const std::vector<RecentSet> listed = service_.sets({std::nullopt, std::nullopt, 0, 3});
  ASSERT_EQ(listed.size(), 3u);
  for (const RecentSet& entry : listed) {
    const std::string id = std::to_string(entry.id);
    EXPECT_TRUE(holds(form->body, "href=\"/reprint/" + id + "/key\"")) << id;
    EXPECT_TRUE(holds(form->body, "href=\"/reprint/" + id + "/sheet\"")) << id;
  }
  auto key = client().Get("/reprint/2/key");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->status, 200);
  EXPECT_EQ(key->get_header_value("Content-Type"), "application/pdf");
  // With ids 1 to 3, set 2 is in the middle, so listed[1] is its entry whether the list runs up or
  // down.
  const std::string sheet = std::to_string(listed[1].sheet_number);
  EXPECT_EQ(key->get_header_value("Content-Disposition"), "inline; filename=\"sheet-" + sheet + "-key.pdf\"");
  EXPECT_TRUE(key->body.starts_with("%PDF-"));
  auto worksheet = client().Get("/reprint/2/sheet");
  ASSERT_TRUE(worksheet);
  EXPECT_EQ(worksheet->get_header_value("Content-Disposition"),
            "inline; filename=\"sheet-" + sheet + "-worksheet.pdf\"");
}

TEST_F(ServerTest, WhatIsNotThereIsNotFoundAndAKnownPathTakesOneMethod) {
  // allowed is the expected Allow header. It is empty for a 404, since get_header_value gives an
  // empty string for a header that is absent.
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* allowed;
  };
  // Nothing has been made in this test, yet DELETE on /reprint/1/key expects 405 and not 404: the
  // method is judged by the form of the path, before it matters whether set 1 exists. A 405 must
  // name the method that the path does take.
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
    // The request is built by hand so that the table can give the method as text and the path goes
    // out as written, dots included.
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    auto answer = client().send(request);
    ASSERT_TRUE(answer) << c.method << " " << c.path;
    EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(answer->get_header_value("Allow"), c.allowed) << c.method << " " << c.path;
    EXPECT_TRUE(holds(answer->body, "<h1>")) << c.method << " " << c.path;
  }
  // None of the rows may reach the service, not even those that name /make with the wrong method.
  EXPECT_EQ(service_.makes(), 0);
}

// Each row changes fields of a good request; a refused row names the message the page shows.
TEST_F(ServerTest, RefusedValuesComeBackInTheFormWithWhatIsAllowed) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> changes;
    const char* message;  // nullptr: made
  };
  // Limits move with the other fields. For decimals and add, 3 places are accepted with
  // first_digits 2 but refused with 3, where the message says 1 to 2. For whole numbers, places
  // may be blank or 9, yet x is still refused. Copies have two limits with a message each: 0 gets
  // "1 to 500", while 101 gets "1 to 100 here". Boundary values stand in pairs, such as 99 and 100
  // problems, to catch a limit that is off by one.
  const Case cases[] = {
      {{{"first_digits", "5"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "1"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "two"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", ""}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "2.5"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", " 3"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "99999999999"}}, "Digits of the first number: 2 to 4"},
      {{{"first_digits", "3"}, {"second_digits", "4"}}, "Digits of the second number: 1 to 3 for this exercise"},
      {{{"second_digits", "0"}}, "Digits of the second number: 1 to 4 for this exercise"},
      {{{"program", "decimals"}, {"operation", "multiply"}, {"first_digits", "3"}, {"second_digits", "3"}},
       "Digits of the second number: 1 to 2 for this exercise"},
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
       "Decimal places: 1 to 2 for this exercise"},
      {{{"program", "decimals"}, {"operation", "add"}, {"first_digits", "2"}, {"places", "3"}}, nullptr},
      {{{"program", "decimals"}, {"operation", "add"}, {"first_digits", "3"}, {"places", "3"}},
       "Decimal places: 1 to 2 for this exercise"},
      {{{"program", "decimals"}, {"operation", "subtract"}, {"places", "0"}},
       "Decimal places: 1 to 2 for this exercise"},
      {{{"program", "decimals"}, {"places", ""}}, "Decimal places: decimals only"},
      {{{"program", "whole"}, {"places", ""}}, nullptr},
      {{{"program", "whole"}, {"places", "9"}}, nullptr},
      {{{"program", "whole"}, {"places", "x"}}, "Decimal places: decimals only"},
      {{{"problems", "3"}}, nullptr},
      {{{"problems", "99"}}, nullptr},
      {{{"problems", "100"}}, "Problems: a multiple of 3 from 3 to 99"},
      {{{"problems", "25"}}, "Problems: a multiple of 3 from 3 to 99"},
      {{{"problems", "0"}}, "Problems: a multiple of 3 from 3 to 99"},
      {{{"problems", "-3"}}, "Problems: a multiple of 3 from 3 to 99"},
      {{{"copies", "100"}}, nullptr},
      {{{"copies", "101"}}, "Sheets (one for each pupil, all different): 1 to 100 here"},
      {{{"copies", "0"}}, "Sheets: 1 to 500"},
      {{{"program", "fractions"}}, "Numbers: whole numbers or decimals"},
      {{{"operation", "modulo"}}, "Operation: addition, subtraction, multiplication or division"},
      {{{"paper", "legal"}}, "Paper: Letter or A4"},
      {{{"paper", "a4"}, {"owner", ""}}, nullptr},
  };
  // The makes expected so far. An accepted row adds one and a refused row none, so a refused order
  // that reached the service fails at its own row.
  int makes = 0;
  for (const Case& c : cases) {
    const std::string label = c.changes.front().first + "=" + c.changes.front().second;
    // The form is built anew for each row, so the changes of one row do not carry over to the
    // next.
    auto answer = client().Post("/make", with(form_of(class_set(1)), c.changes));
    ASSERT_TRUE(answer) << label;
    if (c.message == nullptr) {
      EXPECT_EQ(answer->status, 303) << label << ": " << answer->body;
      // EXPECT_EQ evaluates its arguments once, so the increment inside it counts once.
      EXPECT_EQ(service_.makes(), ++makes) << label;
      continue;
    }
    EXPECT_EQ(answer->status, 400) << label;
    EXPECT_EQ(service_.makes(), makes) << label << ": the engine was asked";
    const std::string& html = answer->body;
    EXPECT_TRUE(holds(html, c.message)) << label << ": " << html;
    // The refused field is marked, and the form keeps every value sent.
    for (const auto& [name, value] : c.changes) {
      // These three are choices, which the page shows by marking one as checked and not by
      // repeating the text sent; a value such as modulo has no place to come back in.
      if (name != "program" && name != "operation" && name != "paper") {
        EXPECT_TRUE(holds(html, "name=\"" + name + "\" value=\"" + value + "\"")) << label << ": " << name;
      }
    }
    EXPECT_TRUE(holds(html, "aria-invalid=\"true\" autofocus")) << label;
    // A field the row left alone must survive the refusal too. The one row that clears the owner
    // is an accepted one and does not get here.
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
  // The body is made as text so that rows can append fields to it, which a Params post would
  // encode. The function is in the library's detail namespace, which is internal, so check this
  // line when httplib is updated.
  const std::string good_body = httplib::detail::params_to_query_str(good);
  httplib::Params without_paper = good;
  without_paper.erase("paper");
  // A field in the query counts like one in the body, so /make?seed=7 is refused although its body
  // is good. An empty body lacks many fields, and the message expected names program. The JSON row
  // expects the message to name the content type that the path takes.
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
  // The problems value is invalid on purpose: a good form would be answered with a redirect, and
  // neither value would come back on a page to be checked.
  auto answer = client().Post(
      "/make", with(form_of(class_set(1)), {{"owner", "\"><script>alert(1)</script>&"}, {"problems", "<b>4</b>"}}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_FALSE(holds(answer->body, "<script>"));
  EXPECT_FALSE(holds(answer->body, "<b>4"));
  // The value sits inside a quoted attribute, so the quote matters as much as the brackets:
  // unescaped, it would end the attribute. Here the quote becomes &quot;, the brackets &lt; and
  // &gt;, and the last character &amp;.
  EXPECT_TRUE(holds(answer->body, "value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;\""));
  EXPECT_TRUE(holds(answer->body, "value=\"&lt;b&gt;4&lt;/b&gt;\""));
}

TEST_F(ServerTest, ABodyLargerThanTheBoundIsRefusedUnread) {
  // The value alone is one byte over the default bound, and "owner=" adds six more.
  const std::string huge(ServerLimits{}.max_body_bytes + 1, 'a');
  auto answer = client().Post("/make", "owner=" + huge, "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(service_.makes(), 0);
  // A refused body must not keep the server from answering what comes next.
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
  // The server's thread writes to errors_, so the run is ended and joined before the text is read.
  server_.stop();
  runner_.join();
  // A joined thread cannot be joined a second time. The empty thread makes runner_ joinable again
  // for the fixture's clean-up.
  runner_ = std::thread([] {});
  // The whole text is compared, so a second line of report would fail the test too.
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
  // make_set expects a 303, so this also checks that the order is still made while the journal
  // fails.
  const std::string made_path = make_set(class_set(2));
  auto made = client().Get(made_path);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 200);
  EXPECT_TRUE(holds(made->body, "their sheets and answer keys cannot be reprinted later")) << made->body;
  // The usual promise has to give way to the warning; a page with both would contradict itself.
  EXPECT_FALSE(holds(made->body, "every set stays in the list of recent sets"));
  auto reprint = client().Get("/reprint/1/key");
  ASSERT_TRUE(reprint);
  // This is 500 and not 404: a journal that cannot be read does not tell whether set 1 exists.
  EXPECT_EQ(reprint->status, 500);
  EXPECT_TRUE(holds(reprint->body, "disk I/O error"));
}

TEST_F(ServerTest, SixteenClientsAtOnceEachGetTheirOwnSet) {
  std::atomic<int> making{0};
  std::atomic<int> most_at_once{0};
  // The hook runs on the server's threads, several at a time, so both counters are atomic. making
  // is the number inside now, most_at_once the highest number seen.
  service_.while_making = [&] {
    int now = ++making;
    // Raises the maximum without a lock. A failed exchange reloads seen: with now 3 and seen 1, if
    // another thread stores 2 first, seen becomes 2 and the loop tries again; if it stored 5, the
    // loop ends, since 5 must not be lowered.
    for (int seen = most_at_once; seen < now && !most_at_once.compare_exchange_weak(seen, now);) {
    }
    // Holds the make open long enough for others to arrive. Without the pause each could end
    // before the next began, and the check for overlap at the end would fail by chance.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --making;
  };
  constexpr int kClients = 16;
  std::vector<std::future<std::pair<std::string, std::string>>> answers;
  answers.reserve(kClients);
  for (int i = 0; i < kClients; ++i) {
    // launch::async gives each client a thread of its own. With the default policy the call may be
    // put off until get(), and the clients would then run one after another.
    answers.push_back(std::async(std::launch::async, [this] {
      std::string set_page = make_set(class_set(2));
      auto pdf = client().Get(set_page + "/keys.pdf");
      // A failed download becomes an empty string, so the comparison in the loop below reports it
      // together with the path.
      return std::pair(set_page, pdf && pdf->status == 200 ? pdf->body.substr(0, 5) : std::string());
    }));
  }
  std::set<std::string> set_pages;
  for (auto& answer : answers) {
    auto [set_page, pdf] = answer.get();
    set_pages.insert(set_page);
    EXPECT_EQ(pdf, "%PDF-") << set_page;
  }
  // Equal paths collapse in a std::set, so sixteen entries mean that no two clients were sent to
  // the same page.
  EXPECT_EQ(set_pages.size(), static_cast<std::size_t>(kClients));
  EXPECT_EQ(service_.makes(), kClients);
  // Two copies for each of 16 clients make 32 entries, well below the 100 asked for, so extra
  // entries would show.
  EXPECT_EQ(service_.sets({std::nullopt, std::nullopt, 0, 100}).size(), static_cast<std::size_t>(2 * kClients));
  // Asks only for some overlap, since how many makes run together depends on the machine's load.
  EXPECT_GT(most_at_once, 1);
}

TEST_F(ServerTest, StopAnswersTheRequestInFlightThenTakesNoMore) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  // entered tells the test that the make has begun, and released holds it there. A promise can be
  // set once, so a second make in this test would throw here.
  service_.while_making = [&] {
    entered.set_value();
    released.wait();
  };
  auto in_flight = std::async(std::launch::async, [this] { return client().Post("/make", form_of(class_set(1))); });
  // Without this wait the stop could come before the request had reached the service, and there
  // would be nothing in flight.
  entered.get_future().wait();
  auto stopping = std::async(std::launch::async, [this] { server_.stop(); });
  // The make is still held here, so stop() has to return without waiting for the request in
  // flight; if it waited, this line would not return.
  stopping.wait();
  release.set_value();
  auto answer = in_flight.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  // The run ends once the held request has been answered. After that a new connection gets no
  // answer at all, which a false Result stands for.
  runner_.join();
  runner_ = std::thread([] {});
  EXPECT_FALSE(client().Get("/"));
}

TEST_F(ServerTest, AnUnprintedKeyIsNotFoundAndMakeAnotherKeepsTheChoices) {
  // The set is still made and make_set still gets its 303; what is missing is the answer key.
  service_.keys_unprinted = true;
  const std::string set_page = make_set(class_set(1));
  auto keys = client().Get(set_page + "/keys.pdf");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->status, 404);
  EXPECT_TRUE(holds(keys->body, "<h1>Not printed</h1>"));
  auto reprint = client().Get("/reprint/1/key");
  ASSERT_TRUE(reprint);
  EXPECT_EQ(reprint->status, 404);
  EXPECT_TRUE(holds(reprint->body, "ended before its answer key"));

  auto page = client().Get(set_page);
  ASSERT_TRUE(page);
  // Finds the link by its text and works back to its address, so the test follows whatever query
  // the page really offers.
  const std::size_t link = page->body.find("\">Make another set</a>");
  ASSERT_NE(link, std::string::npos);
  std::string again = page->body.substr(0, link);
  // The text now ends just before the closing quote of the address, so the last href before it
  // belongs to this link; 6 is the length of href=" itself.
  again = again.substr(again.rfind("href=\"") + 6);
  // In HTML the ampersands of the address are written &amp;. A browser turns them back before it
  // asks, and without this step the field names after the first would begin with "amp;".
  for (std::size_t amp; (amp = again.find("&amp;")) != std::string::npos;) again.replace(amp, 5, "&");
  auto form = client().Get(again);
  ASSERT_TRUE(form);
  EXPECT_TRUE(holds(form->body, "name=\"owner\" value=\"Room 12\""));
  EXPECT_TRUE(holds(form->body, "value=\"divide\" checked"));
  EXPECT_TRUE(holds(form->body, "name=\"first_digits\" value=\"4\""));
}

TEST_F(ServerTest, TheListOfSetsIsPagedAndSearchedBySheetNumber) {
  // Thirty sheets are more than one page holds: 25 on the first and 5 on the second.
  make_set(class_set(30));
  const std::vector<RecentSet> all = service_.sets({std::nullopt, std::nullopt, 0, 100});
  ASSERT_EQ(all.size(), 30u);
  // Counts rows that begin with a data cell, so a heading row of th cells is left out. Moving on
  // by one after a match keeps the same row from being found again.
  auto count_rows = [](const std::string& html) {
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = html.find("<tr><td", at)) != std::string::npos; ++at) ++rows;
    return rows;
  };
  auto first = client().Get("/sets");
  ASSERT_TRUE(first);
  EXPECT_EQ(count_rows(first->body), 25u);
  EXPECT_TRUE(holds(first->body, "href=\"/sets?page=2\">Older sets"));
  EXPECT_FALSE(holds(first->body, "Newer sets"));
  auto second = client().Get("/sets?page=2");
  ASSERT_TRUE(second);
  EXPECT_EQ(count_rows(second->body), 5u);
  EXPECT_TRUE(holds(second->body, "href=\"/sets?page=1\">Newer sets"));
  // The first set made is on the last page, so the list runs from the newest to the oldest.
  EXPECT_TRUE(holds(second->body, "href=\"/reprint/1/key\""));

  // The number and the id come from the same entry, so the one row found must be this set. This
  // needs the service to give the thirty sheets different numbers.
  const int wanted = all[7].sheet_number;
  auto found = client().Get("/sets?sheet=" + std::to_string(wanted));
  ASSERT_TRUE(found);
  EXPECT_EQ(count_rows(found->body), 1u);
  EXPECT_TRUE(holds(found->body, "href=\"/reprint/" + std::to_string(all[7].id) + "/key\""));
  // The query decodes to <b>. It is refused with the range allowed, and it comes back in the
  // search box in escaped form.
  auto refused = client().Get("/sets?sheet=%3Cb%3E");
  ASSERT_TRUE(refused);
  EXPECT_TRUE(holds(refused->body, "Sheet numbers are whole numbers from 0 to 999"));
  EXPECT_TRUE(holds(refused->body, "value=\"&lt;b&gt;\""));
}

// A POST that another site's page makes the browser send carries that site as its Origin.
TEST_F(ServerTest, APostFromAnotherSiteIsRefused) {
  const std::string here = "http://127.0.0.1:" + std::to_string(port_);
  struct Case {
    httplib::Headers headers;
    int status;
  };
  // Origin decides when it is there: a foreign Origin is refused even beside a Referer of this
  // server. Another port on the same host counts as another site. The row with an @ begins with
  // this server's own address, but its host is what follows the @, so comparing beginnings would
  // not do. A request with neither header, as programs other than browsers send, is accepted.
  const Case cases[] = {
      {{{"Origin", "http://evil.example"}}, 403},
      {{{"Origin", "null"}}, 403},
      {{{"Origin", "http://127.0.0.1:1"}}, 403},
      {{{"Referer", "http://evil.example/page"}}, 403},
      {{{"Origin", "http://evil.example"}, {"Referer", here + "/"}}, 403},
      {{{"Origin", "http://127.0.0.1:" + std::to_string(port_) + "@evil.example"}}, 403},
      {{{"Referer", here + "/made/x"}}, 303},
      {{{"Origin", here}}, 303},
      {{}, 303},
  };
  int makes = 0;
  for (const Case& c : cases) {
    const std::string label = c.headers.empty() ? "none" : c.headers.begin()->second;
    auto answer = client().Post("/make", c.headers, form_of(class_set(1)));
    ASSERT_TRUE(answer) << label;
    EXPECT_EQ(answer->status, c.status) << label << ": " << answer->body;
    if (c.status == 303) ++makes;
    // Checked after each row, so a POST that was answered 403 but still carried out is caught.
    EXPECT_EQ(service_.makes(), makes) << label;
  }
}

TEST_F(ServerTest, WithNoAccountOnlyThisComputerIsServed) {
  auto proxied = client().Get("/", {{"X-Forwarded-For", "192.168.1.40"}});
  ASSERT_TRUE(proxied);
  EXPECT_EQ(proxied->status, 403);
  EXPECT_TRUE(holds(proxied->body, "sumforge teacher add NAME"));
  auto sign_in = client().Get("/sign-in");
  ASSERT_TRUE(sign_in);
  EXPECT_TRUE(holds(sign_in->body, "No teacher has an account yet"));

  EXPECT_TRUE(is_loopback_address("127.0.0.1"));
  EXPECT_TRUE(is_loopback_address("127.8.9.10"));
  EXPECT_TRUE(is_loopback_address("::1"));
  EXPECT_TRUE(is_loopback_address("::ffff:127.0.0.1"));
  for (const char* address : {"192.168.1.40", "0.0.0.0", "::", "::ffff:10.0.0.1", "fe80::1", "localhost", ""}) {
    EXPECT_FALSE(is_loopback_address(address)) << address;
  }
  for (const char* host : {"127.0.0.1", "::1", "localhost", "LocalHost"}) {
    EXPECT_EQ(refusal_to_serve(service_, host), "") << host;
  }
  for (const char* host : {"0.0.0.0", "::", "192.168.1.20", "school.example"}) {
    EXPECT_TRUE(holds(refusal_to_serve(service_, host), "sumforge teacher add NAME")) << host;
  }
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(serve(service_, "0.0.0.0:0", out, errors), kServeFailed);
  EXPECT_TRUE(errors.str().starts_with("sumforge serve: no teacher has an account yet")) << "refused, no warning first";
  EXPECT_EQ(out.str(), "");
  service_.add_teacher("ms.khan", "correct horse");
  EXPECT_EQ(refusal_to_serve(service_, "0.0.0.0"), "");
}

// The clock of the sessions and the throttle, which a test moves on.
std::atomic<long> seconds_passed{0};

ServerLimits limits_on_a_test_clock() {
  ServerLimits limits;
  limits.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds_passed.load())); };
  return limits;
}

// Two teachers with their accounts; Ms Khan has made one set of three sheets.
class SignedInTest : public ServerTest {
 protected:
  // The comma operator sets the clock before the limits are built and the base is constructed.
  // Each test thus starts at the same time, whatever an earlier test added.
  SignedInTest() : ServerTest((seconds_passed = 1'000'000, limits_on_a_test_clock())) {}
  // The order matters: the base sets up first, then come the accounts, then the sign-ins that need
  // them. A failed ASSERT here keeps the test body from running with an empty cookie.
  void SetUp() override {
    ServerTest::SetUp();
    service_.add_teacher("ms.khan", "correct horse");
    service_.add_teacher("mr.lee", "battery staple");
    khan_ = sign_in("ms.khan", "correct horse");
    ASSERT_FALSE(khan_.empty());
    lee_ = sign_in("mr.lee", "battery staple");
    // This make gives sheets 1 to 3 to the first teacher and leaves makes() at 1, the count that
    // later tests start from.
    auto made = client().Post("/make", {{"Cookie", khan_}}, with(form_of(class_set(3)), {{"csrf", csrf_of(khan_)}}));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 303) << made->body;
    khan_set_ = made->get_header_value("Location");
  }

  // The session's cookie ("NAME=TOKEN"); empty when the sign-in was refused.
  std::string sign_in(const std::string& name, const std::string& password, int* status = nullptr) {
    auto answer = client().Post("/sign-in", httplib::Params{{"name", name}, {"password", password}});
    if (!answer) return "";
    if (status) *status = answer->status;
    const std::string cookie = answer->get_header_value("Set-Cookie");
    // Cuts the attributes off at the first semicolon, since a browser sends back just the name and
    // the value.
    return answer->status == 303 ? cookie.substr(0, cookie.find(';')) : "";
  }
  // The CSRF token in the forms of the session.
  std::string csrf_of(const std::string& cookie) {
    // Reads the token from the page, the way a browser gets it. With a cookie that opens no form
    // the result is empty.
    auto page = client().Get("/", {{"Cookie", cookie}});
    if (!page) return "";
    const std::string before = "name=\"csrf\" value=\"";
    const std::size_t at = page->body.find(before);
    if (at == std::string::npos) return "";
    // The token is 64 characters long, taken from just after the opening quote of its value.
    return page->body.substr(at + before.size(), 64);
  }
  httplib::Result get(const std::string& path, const std::string& cookie) {
    // An empty cookie means that no Cookie header is sent at all, which is not the same as sending
    // an empty one.
    return client().Get(path, cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}});
  }
  httplib::Result post(const std::string& path, const std::string& cookie, const httplib::Params& params) {
    return client().Post(path, cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}}, params);
  }
  // Whether the session still opens the form.
  bool signed_in(const std::string& cookie) {
    // A request without a session is redirected to /sign-in. The client does not follow redirects
    // by default, so 200 means the form itself. Asking also counts as use of the session and so
    // puts off its idle end.
    auto page = get("/", cookie);
    return page && page->status == 200;
  }

  // The cookies of the two teachers as sign_in returns them, ready for a Cookie header; khan_set_
  // is the path of the set's page.
  std::string khan_;
  std::string lee_;
  std::string khan_set_;
};

TEST_F(SignedInTest, EveryRouteButSignInAndTheStyleSheetNeedsASession) {
  const std::string ids[] = {"1", "2", "3"};
  std::vector<std::string> gets = {"/", "/sets", "/sets?sheet=1", khan_set_, khan_set_ + "/pupils.pdf",
                                   khan_set_ + "/keys.pdf"};
  for (const std::string& id : ids) {
    gets.push_back("/reprint/" + id + "/key");
    gets.push_back("/reprint/" + id + "/sheet");
  }
  // Two ways of having no session: no cookie, and a cookie with the right name and length whose
  // token was not given to anyone.
  for (const std::string& cookie : {std::string(), std::string("sumforge-session=") + std::string(64, 'a')}) {
    for (const std::string& path : gets) {
      auto answer = get(path, cookie);
      ASSERT_TRUE(answer) << path;
      EXPECT_EQ(answer->status, 303) << path;
      EXPECT_EQ(answer->get_header_value("Location"), "/sign-in") << path;
      EXPECT_FALSE(holds(answer->body, "%PDF")) << path;
    }
    for (const char* path : {"/make", "/sign-out"}) {
      // The CSRF token is a valid one from a live session, so the 403 shows that the token without
      // its cookie is not enough.
      auto answer = post(path, cookie, with(form_of(class_set(1)), {{"csrf", csrf_of(khan_)}}));
      ASSERT_TRUE(answer) << path;
      EXPECT_EQ(answer->status, 403) << path;
    }
  }
  // The one make is that of SetUp.
  EXPECT_EQ(service_.makes(), 1);
  EXPECT_TRUE(signed_in(khan_)) << "a refused sign-out ends nothing";
  for (const char* path : {"/sign-in", "/style.css"}) {
    auto answer = get(path, "");
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
  }
}

// A name typed in another case signs in to the account, as the account spells it.
TEST_F(SignedInTest, ANameInAnotherCaseSignsInToItsAccount) {
  const std::string shouted = sign_in("MS.KHAN", "correct horse");
  ASSERT_FALSE(shouted.empty());
  auto listed = get("/sets", shouted);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(holds(listed->body, "Signed in as <strong>ms.khan</strong>"));
  EXPECT_TRUE(holds(listed->body, "href=\"/reprint/3/key\""));
}

TEST_F(SignedInTest, AnotherTeachersSessionReachesNoneOfTheSets) {
  std::vector<std::string> paths = {khan_set_, khan_set_ + "/pupils.pdf", khan_set_ + "/keys.pdf"};
  for (const char* id : {"1", "2", "3"}) {
    paths.push_back(std::string("/reprint/") + id + "/key");
    paths.push_back(std::string("/reprint/") + id + "/sheet");
  }
  for (const std::string& path : paths) {
    // The owner asks for each path first, so the 404 for the other teacher cannot come from a
    // wrong path. It is 404 and not 403, which would tell that the set exists.
    auto theirs = get(path, khan_);
    ASSERT_TRUE(theirs) << path;
    EXPECT_EQ(theirs->status, 200) << path;
    auto other = get(path, lee_);
    ASSERT_TRUE(other) << path;
    EXPECT_EQ(other->status, 404) << path;
    EXPECT_FALSE(holds(other->body, "%PDF")) << path;
  }
  for (const char* page : {"/", "/sets"}) {
    auto listed = get(page, lee_);
    ASSERT_TRUE(listed);
    EXPECT_FALSE(holds(listed->body, "/reprint/")) << page;
    EXPECT_TRUE(holds(listed->body, "Signed in as <strong>mr.lee</strong>")) << page;
    EXPECT_TRUE(holds(get(page, khan_)->body, "href=\"/reprint/3/key\"")) << page;
  }
  // Searches as the other teacher for numbers that do exist: knowing a sheet number must not show
  // a set of someone else's.
  for (const RecentSet& set : service_.sets({std::nullopt, std::nullopt, 0, 10})) {
    auto search = get("/sets?sheet=" + std::to_string(set.sheet_number), lee_);
    ASSERT_TRUE(search);
    EXPECT_FALSE(holds(search->body, "/reprint/"));
  }
}

TEST_F(SignedInTest, AFormNeedsItsOwnSessionsToken) {
  const std::string khan_token = csrf_of(khan_);
  const std::string lee_token = csrf_of(lee_);
  ASSERT_EQ(khan_token.size(), 64u);
  ASSERT_NE(khan_token, lee_token);
  // After signing out and in again, the old session's token is stale.
  ASSERT_EQ(post("/sign-out", khan_, {{"csrf", khan_token}})->status, 303);
  // The same teacher in a new session. The account is unchanged, so a refusal of the earlier token
  // shows that tokens belong to sessions and not to teachers.
  const std::string khan_again = sign_in("ms.khan", "correct horse");
  struct Case {
    const char* what;
    std::optional<std::string> token;
  };
  // No value leaves the field out, while the empty string sends it blank. The last row has 63 of
  // the right 64 characters, so a comparison that stopped at the shorter text would fail here.
  const Case cases[] = {
      {"no token", std::nullopt},
      {"an empty token", ""},
      {"another teacher's token", lee_token},
      {"a stale token", khan_token},
      {"a token cut short", csrf_of(khan_again).substr(0, 63)},
  };
  for (const Case& c : cases) {
    httplib::Params form = form_of(class_set(1));
    if (c.token) form.emplace("csrf", *c.token);
    auto answer = post("/make", khan_again, form);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, 403) << c.what;
    // Signing out is guarded like making. Had one of these tokens been accepted, the session would
    // be over and the good request at the end would fail.
    auto sign_out = post("/sign-out", khan_again, c.token ? httplib::Params{{"csrf", *c.token}} : httplib::Params{});
    ASSERT_TRUE(sign_out) << c.what;
    EXPECT_EQ(sign_out->status, 403) << c.what;
  }
  EXPECT_EQ(service_.makes(), 1);
  EXPECT_FALSE(signed_in(khan_));
  auto made = post("/make", khan_again, with(form_of(class_set(1)), {{"csrf", csrf_of(khan_again)}}));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 303);
}

TEST_F(SignedInTest, TheCookieIsHttpOnlyStrictAndSigningOutEndsTheSession) {
  auto answer = client().Post("/sign-in", httplib::Params{{"name", "mr.lee"}, {"password", "battery staple"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_EQ(answer->get_header_value("Location"), "/");
  const std::string cookie = answer->get_header_value("Set-Cookie");
  EXPECT_TRUE(cookie.starts_with("sumforge-session=")) << cookie;
  // 43200 seconds are 12 hours, the longest life of a session, so the browser drops the cookie
  // when the server would refuse it.
  EXPECT_TRUE(holds(cookie, "; Path=/; Max-Age=43200; HttpOnly; SameSite=Strict")) << cookie;
  // The test server speaks plain HTTP, and browsers do not send a Secure cookie back over that.
  EXPECT_FALSE(holds(cookie, "Secure"));
  // The first semicolon is at 81 and the name with its equals sign takes 17, which leaves 64
  // characters of 4 bits each.
  EXPECT_EQ(cookie.find(';') - std::string("sumforge-session=").size(), 64u) << "256 random bits";

  auto out = post("/sign-out", khan_, {{"csrf", csrf_of(khan_)}});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 303);
  EXPECT_EQ(out->get_header_value("Location"), "/sign-in");
  // An empty value with Max-Age=0 makes the browser forget the cookie; the server ends the session
  // on its side as well, as the next check shows.
  EXPECT_TRUE(holds(out->get_header_value("Set-Cookie"), "sumforge-session=; Path=/; Max-Age=0"));
  EXPECT_FALSE(signed_in(khan_));
  EXPECT_TRUE(signed_in(lee_));
}

TEST_F(SignedInTest, ASessionEndsWhenIdleAtItsEndAndWithANewPassword) {
  // 28799 seconds, one short of the 8 hours a session may be idle.
  seconds_passed += 8 * 3600 - 1;
  EXPECT_TRUE(signed_in(khan_));
  seconds_passed += 8 * 3600 + 1;
  EXPECT_FALSE(signed_in(khan_)) << "idle for over 8 hours";

  khan_ = sign_in("ms.khan", "correct horse");
  // Eleven steps of an hour, each with a request, so the session is not idle for long. The 3601
  // seconds that follow bring its age to 43201, one second past 12 hours.
  for (int hour = 0; hour < 11; ++hour) {
    seconds_passed += 3600;
    EXPECT_TRUE(signed_in(khan_)) << hour;
  }
  seconds_passed += 3601;
  EXPECT_FALSE(signed_in(khan_)) << "past 12 hours, however busy";

  khan_ = sign_in("ms.khan", "correct horse");
  // The moves of the clock above ended this session as well, so it is opened again before the
  // password changes.
  lee_ = sign_in("mr.lee", "battery staple");
  EXPECT_TRUE(signed_in(lee_));
  // Adding a teacher who already exists sets a new password, and sessions opened with the old one
  // end.
  service_.add_teacher("mr.lee", "a new password");
  EXPECT_FALSE(signed_in(lee_)) << "a new password";
  service_.remove_teacher("ms.khan");
  EXPECT_FALSE(signed_in(khan_)) << "the account removed";
}

TEST_F(SignedInTest, FailedSignInsWaitLongerAndLongerWithoutHoldingAThread) {
  int status = 0;
  // The first three failures are free of any wait. The fourth sets one of a second, the fifth a
  // longer one.
  for (int failure = 1; failure <= 3; ++failure) {
    EXPECT_EQ(sign_in("ms.khan", "wrong horse", &status), "");
    EXPECT_EQ(status, 401) << failure;
  }
  EXPECT_EQ(sign_in("ms.khan", "wrong horse", &status), "");
  EXPECT_EQ(status, 401) << "the fourth failure is answered, and sets a wait";
  // The refusal comes as an answer with Retry-After, so no thread of the server sleeps through the
  // wait. The right password is refused as well; if it were let in, the wait would not slow down
  // guessing.
  auto refused = client().Post("/sign-in", httplib::Params{{"name", "ms.khan"}, {"password", "correct horse"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429) << "not even the right password, while the wait lasts";
  EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
  EXPECT_TRUE(holds(refused->body, "try again in 1 s"));
  // The clock moves just to the end of the first wait, so the next wrong password is judged again,
  // as the fifth failure, and sets the next wait.
  seconds_passed += 1;
  EXPECT_EQ(sign_in("ms.khan", "wrong horse", &status), "");
  EXPECT_EQ(status, 401);
  EXPECT_EQ(sign_in("ms.khan", "correct horse", &status), "");
  EXPECT_EQ(status, 429);
  seconds_passed += 2;
  EXPECT_NE(sign_in("ms.khan", "correct horse"), "") << "the wait over, the right password signs in";
  EXPECT_NE(sign_in("ms.khan", "correct horse"), "") << "and clears the count";

  // Many names tried from one address: the address waits too.
  for (int name = 0; name < 4; ++name) sign_in("guess" + std::to_string(name), "wrong horse");
  // This teacher has no failures and gives the right password, so the 429 can only come from the
  // count kept for the address, after four failures under four other names.
  EXPECT_EQ(sign_in("mr.lee", "battery staple", &status), "");
  EXPECT_EQ(status, 429);
}

TEST(SignedInCookie, IsSecureAndHostBoundUnderTls) {
  // Browsers accept the __Host- prefix only on a cookie that is Secure, has Path=/ and names no
  // Domain, so these attributes and the name have to change together.
  EXPECT_EQ(session_cookie(true, "abc", 60),
            "__Host-sumforge-session=abc; Path=/; Max-Age=60; HttpOnly; SameSite=Strict; Secure");
  EXPECT_EQ(cookie_value("a=1; __Host-sumforge-session=abc; b=2", session_cookie_name(true)), "abc");
  // The name must match as a whole: here it is merely the end of a longer one. In the next line
  // the plain name is not accepted where the prefixed one is expected.
  EXPECT_EQ(cookie_value("xsumforge-session=abc", session_cookie_name(false)), std::nullopt);
  EXPECT_EQ(cookie_value("sumforge-session=abc", session_cookie_name(true)), std::nullopt);
}

TEST_F(ServerTest, ManyOrOverlappingRangesGetTheWholeFileOnce) {
  const std::string pdf_path = make_set(class_set(2)) + "/keys.pdf";
  auto whole = client().Get(pdf_path);
  ASSERT_TRUE(whole);
  const std::string& pdf = whole->body;
  // The ranges below reach up to byte 60, so the file must be longer than that for them to be
  // distinct parts of it.
  ASSERT_GT(pdf.size(), 100u);
  std::string thousands = "bytes=0-";
  // Adds 1999 ranges to the first. Each of the 2000 asks for the whole file, so answering them one
  // by one would send it 2000 times.
  for (int i = 1; i < 2000; ++i) thousands += ",0-";
  struct Case {
    std::string range;
    int status;
    std::string body;  // empty: several parts
  };
  // Both ends of a range count, so 0-9 is ten bytes, and -5 means the last five. Two separate
  // ranges in rising order are sent as parts. Ranges that overlap, such as 0-50 and 10-60, or run
  // backwards get the whole file with a 200.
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
      // Twenty bytes of content and the headers of two parts stay well under this.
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
  // Binding before connecting fixes the address that the server sees as the client's. The port is
  // still 0, so the kernel picks one.
  if (bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  // The same structure is used again, now for the server's address.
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
  // Ends when the server closes the connection or the read fails, so the request has to be one
  // after which the server closes: HTTP/1.0, or with Connection: close.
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
  // Without a Host header there is no name to judge, so the answer is 400 and not 421.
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
  // A connection that fails is left out, so a test compares count() with what it asked for. The
  // list is complete before the thread starts and does not change afterwards, so the thread reads
  // it without a lock.
  SlowClients(int port, int count, const char* source) {
    for (int i = 0; i < count; ++i) {
      const int socket_fd = connect_to(port, source);
      if (socket_fd >= 0) sockets_.push_back(socket_fd);
    }
    dribbler_ = std::thread([this] {
      while (!done_) {
        // The letters never form an end of line, so the request stays unfinished. MSG_DONTWAIT
        // keeps one full connection from holding up the rest, and MSG_NOSIGNAL turns a connection
        // closed by the server into an error and not a SIGPIPE.
        for (int socket_fd : sockets_) send(socket_fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~SlowClients() {
    // The thread is ended before the sockets are closed. The other way round it could send to a
    // descriptor number that had already been given to something else.
    done_ = true;
    dribbler_.join();
    for (int socket_fd : sockets_) close(socket_fd);
  }
  std::size_t count() const { return sockets_.size(); }
  // Whether the server closed the first one within `time`.
  bool first_closed_within(std::chrono::seconds time) const {
    // poll wakes for data as well as for a close, so the read tells them apart: 0 is a close and a
    // negative result a reset, while a byte received means that the connection was still
    // answering. Needs at least one socket.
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
  // One second of request time is short enough for the slow connections to run out within the ten
  // seconds the tests allow.
  SlowClientTest() : ServerTest(with_request_time(std::chrono::milliseconds(1000))) {}
};

TEST_F(SlowClientTest, RequestsAreAnsweredWhileSlowClientsHoldTheirConnections) {
  // Another address's slow clients; then as many again from the normal client's own address.
  for (const char* source : {"127.0.0.2", "127.0.0.1"}) {
    // Lives for one pass of the loop, so its connections are closed before the next address has
    // its turn.
    SlowClients slow(port_, 100, source);
    ASSERT_EQ(slow.count(), 100u);
    for (int i = 0; i < 5; ++i) {
      auto page = client().Get("/");
      ASSERT_TRUE(page) << source << " " << i;
      EXPECT_EQ(page->status, 200);
      EXPECT_EQ(make_set(class_set(1)).substr(0, 6), "/made/");
    }
    // The requests above could succeed before the time was out; this waits to see that the server
    // does drop a slow client.
    EXPECT_TRUE(slow.first_closed_within(std::chrono::seconds(10))) << source;
  }
  // Alone, a slow client has its connection until the request time is out.
  SlowClients alone(port_, 1, "127.0.0.3");
  EXPECT_TRUE(alone.first_closed_within(std::chrono::seconds(10)));
}

TEST_F(SlowClientTest, AStopEndsTheRunWhateverSlowClientsDo) {
  SlowClients slow(port_, 50, "127.0.0.2");
  // An answer at this point shows that the server is running among the slow clients, so the stop
  // below meets a live run.
  ASSERT_TRUE(client().Get("/"));
  server_.stop();
  // join() has no time limit of its own, so it runs in another thread where the wait for it can
  // have one.
  auto joined = std::async(std::launch::async, [this] { runner_.join(); });
  EXPECT_EQ(joined.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The join must be over before runner_ is assigned: assigning to a thread that is still joinable
  // ends the program.
  joined.wait();
  runner_ = std::thread([] {});
}

TEST(WorksheetServer, APortInUseIsNotShared) {
  FakeWorksheetService service;
  std::ostringstream errors;
  WorksheetServer first(service, errors);
  // Port 0 lets the system choose, and bind returns the port it got, which the second server then
  // asks for.
  const std::optional<int> port = first.bind({"127.0.0.1", 0});
  ASSERT_TRUE(port);
  std::thread runner([&] { first.run(); });
  WorksheetServer second(service, errors);
  EXPECT_FALSE(second.bind({"127.0.0.1", *port}));
  // errno still holds the reason of the bind just above, so no other call may come between them.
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
  // The earlier stop has to be remembered. If run() forgot it, it would serve on and this line
  // would not return.
  EXPECT_TRUE(server.run());
}

TEST(ListenAddress, IsAddrColonPort) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, int>> address;
  };
  // IPv6 addresses need brackets, since in ::1:8421 the port cannot be told from the address. The
  // port runs from 0 to 65535 in plain digits; 000008421 is refused although its value would fit.
  // A host that is empty or holds a space is refused too.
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
    // Both sides agree from here on, so when address has a value, so does c.address, and reading
    // it below is valid.
    ASSERT_EQ(address.has_value(), c.address.has_value()) << c.text;
    if (address) {
      EXPECT_EQ(address->host, c.address->first) << c.text;
      EXPECT_EQ(address->port, c.address->second) << c.text;
    }
  }
  // The brackets that parsing took off are put back, or the URL could not be read.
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
  // Linux lets sockets share a port when they all set this option. The server must therefore bind
  // without it, or it would start beside the holder and take part of its connections.
  setsockopt(holder, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
  const int port = free_port();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  // Empties the stream so that the next comparison sees just the second message.
  errors.str("");
  const std::string busy = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(serve(service, busy, out, errors), kServeFailed);
  EXPECT_EQ(errors.str(), "sumforge serve: cannot listen on " + busy + ": Address already in use\n");
  EXPECT_EQ(out.str(), "");
  close(holder);
}

// What one run of serve() left behind. status stays -1 until serve() has returned.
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

  FakeWorksheetService service;
  // Beyond this computer the page is served only once a teacher has an account.
  if (listens_beyond_this_computer(host)) service.add_teacher("ms.khan", "correct horse");
  std::ostringstream out;
  std::ostringstream errors;
  std::future<int> served;
  auto ended = [&served] { return served.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  // A free port can be taken by another test between its choice and the server's listening: then
  // the server ends at once, and another port is tried.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = free_port();
    out.str("");
    errors.str("");
    served = std::async(std::launch::async,
                        [&] { return serve(service, host + ":" + std::to_string(port), out, errors); });
    if (served.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) break;
    if (errors.str().find("Address already in use") == std::string::npos) break;
  }
  httplib::Client client("127.0.0.1", port);
  bool answered = false;
  // Up to 20 s, for a machine under load; a server that could not start has ended.
  for (int attempt = 0; attempt < 2000 && !answered && !ended(); ++attempt) {
    auto page = client.Get("/");
    answered = page && page->status < 400;  // the page, or the way to sign in
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(answered);
  if (!ended()) kill(getpid(), SIGTERM);
  ServeRun run;
  EXPECT_EQ(served.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  run.status = served.get();
  run.out = out.str();
  run.errors = errors.str();
  // A signal the server did not take (it ended first) must not end the tests.
  const timespec now{};
  while (sigtimedwait(&term, nullptr, &now) == SIGTERM) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return run;
}

TEST(Serve, SigtermStopsTheServerCleanly) {
  int port = 0;
  const ServeRun run = serve_until_sigterm("127.0.0.1", port);
  EXPECT_EQ(run.status, kServeStopped);
  // The port is known to the test through the reference, so the whole output can be compared,
  // including the last line, which is written after the stop.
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
  // One newline means that the warning is a single line and that nothing else was reported.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

}  // namespace
}  // namespace sumforge
