// Scans marked from the page, on the fake service with a desk of the test's: the form on the
// class's page, the upload bounded and its refusals shown, the proposal reviewed (each unsure
// problem's boxes beside the key's answer), and the marks saved only once each unsure one is
// decided, with the flips the teacher clicked.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "serve/class_pages.h"
#include "serve/testing/running_server.h"
#include "service/marking_desk.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
constexpr char kCrop[] = "data:image/png;base64,iVBORw0KGgo=";

// Zoë's sheet: problem 1 read right, 2 unsure, 3 read wrong; Sam's, one page of two scanned, with
// an unsure problem that waits for its other page.
ScanMarking zoe_and_sam() {
  ScanMarking marking;
  marking.pages = {"page 4: no sheet code was read"};
  marking.sheets = {{"K7QF3M", "4B", "Zoë Ng", 3, 1, 1, 1, 1, 1}, {"P2WX9A", "4B", "Sam Lee", 2, 2, 1, 0, 0, 1}};
  marking.problems = {{"K7QF3M", 1, "12", "12", "right", {kCrop, kCrop}},
                      {"K7QF3M", 2, "7", "1", "unsure", {kCrop}},
                      {"K7QF3M", 3, "40", "46", "wrong", {kCrop, kCrop}},
                      {"P2WX9A", 1, "5", "", "unsure", {kCrop}}};
  return marking;
}

class TestDesk : public MarkingDesk {
 public:
  std::variant<std::string, MarkingRefusal> propose(std::string_view pdf, const Viewer& viewer) override {
    ++proposals;
    if (pdf == "another's sheet") return MarkingRefusal{"the scans hold sheets that are not of your classes"};
    owner = viewer;
    return std::string(kToken);
  }
  std::optional<ScanMarking> proposal(const std::string& token, const Viewer& viewer) override {
    if (token != kToken || viewer != owner || saved) return std::nullopt;
    return zoe_and_sam();
  }
  std::optional<MarkingRefusal> confirm(const std::string& token, const Viewer& viewer,
                                        const std::vector<ScanDecision>& taken) override {
    if (token != kToken || viewer != owner) return MarkingRefusal{"no such marks"};
    decisions = taken;
    saved = true;
    return std::nullopt;
  }

  int proposals = 0;
  Viewer owner;
  bool saved = false;
  std::vector<ScanDecision> decisions;
};

class MarkServerTest : public testing::RunningServer {
 protected:
  void SetUp() override {
    service_.add_class({"4B", {{"Zoë Ng", "1", false, ""}, {"Sam Lee", "1", false, ""}}}, "2026-12-01");
    auto desk = std::make_unique<TestDesk>();
    desk_ = desk.get();
    service_.marking = std::move(desk);
    RunningServer::SetUp();
  }
  httplib::Result upload(const std::string& pdf) {
    const httplib::MultipartFormDataItems items = {{"class", "4B", "", ""},
                                                   {"scans", pdf, "scans.pdf", "application/pdf"}};
    return client().Post("/marks", items);
  }

  TestDesk* desk_ = nullptr;
};

TEST_F(MarkServerTest, ScansSentFromTheClassPageAreReviewedThenSavedWithTheTeachersDecisions) {
  auto page = client().Get(class_path("4B"));
  ASSERT_TRUE(page);
  EXPECT_TRUE(holds(page->body, "action=\"/marks\" enctype=\"multipart/form-data\"")) << page->body;

  auto sent = upload("%PDF-1.4 scans");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 303) << sent->body;
  const std::string review_path = sent->get_header_value("Location");
  EXPECT_EQ(review_path, std::string("/marks/") + kToken + "?class=4B");

  auto review = client().Get(review_path);
  ASSERT_TRUE(review);
  ASSERT_EQ(review->status, 200) << review->body;
  const std::string& body = review->body;
  EXPECT_TRUE(holds(body, "page 4: no sheet code was read")) << body;
  EXPECT_TRUE(holds(body, "Zoë Ng, 4B")) << body;
  EXPECT_TRUE(holds(body, "K7QF3M, problem 2: the key says 7")) << body;
  EXPECT_TRUE(holds(body, std::string("<img src=\"") + kCrop + "\"")) << body;
  EXPECT_TRUE(holds(body, "name=\"mark-K7QF3M-2\" value=\"wrong\" required")) << body;
  EXPECT_TRUE(holds(body, "name=\"mark-P2WX9A-1\" value=\"wrong\">")) << "its sheet waits for a page: " << body;
  EXPECT_TRUE(holds(body, "name=\"mark-K7QF3M-1\" value=\"flip\"")) << body;
  EXPECT_TRUE(holds(review->get_header_value("Content-Security-Policy"), "img-src 'self' data:;"));

  auto undecided = client().Post(std::string("/marks/") + kToken, httplib::Params{{"class", "4B"}});
  ASSERT_TRUE(undecided);
  EXPECT_EQ(undecided->status, 400);
  EXPECT_TRUE(holds(undecided->body, "Mark each unsure problem right or wrong: K7QF3M/2<")) << undecided->body;
  EXPECT_FALSE(desk_->saved);

  auto saved = client().Post(std::string("/marks/") + kToken,
                             httplib::Params{{"class", "4B"}, {"mark-K7QF3M-1", "flip"}, {"mark-K7QF3M-2", "right"},
                                             {"mark-K7QF3M-3", "right"}});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 303) << saved->body;
  EXPECT_EQ(saved->get_header_value("Location"), class_path("4B") + "/scores");
  ASSERT_TRUE(desk_->saved);
  ASSERT_EQ(desk_->decisions.size(), 2u) << "a decided mark is flipped by its box alone";
  EXPECT_EQ(desk_->decisions[0].code + "/" + std::to_string(desk_->decisions[0].problem), "K7QF3M/1");
  EXPECT_FALSE(desk_->decisions[0].right);
  EXPECT_EQ(desk_->decisions[1].problem, 2);
  EXPECT_TRUE(desk_->decisions[1].right);

  auto gone = client().Get(review_path);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
}

TEST_F(MarkServerTest, ScansRefusedAreSaidSoAndTooLargeOnesAreNotRead) {
  auto others = upload("another's sheet");
  ASSERT_TRUE(others);
  EXPECT_EQ(others->status, 400);
  EXPECT_TRUE(holds(others->body, "not of your classes")) << others->body;
  EXPECT_TRUE(holds(others->body, "href=\"" + class_path("4B") + "\""));

  auto none = upload("");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 400);
  EXPECT_TRUE(holds(none->body, "choose the PDF of the scans")) << none->body;

  auto large = upload(std::string(ServerLimits{}.max_upload_bytes + 1, 'x'));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(desk_->proposals, 1) << "neither the empty upload nor the large one was marked";
}

// A large upload's head comes before its body while another connection waits too: the server
// counts the uploads it waits for among those still waiting, and reads the scans whole.
TEST_F(MarkServerTest, ScansAreReadWholeBesideAConnectionThatWaits) {
  const int idle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string_view head_begun = "GET / HTTP/1.1\r\n";
  ASSERT_GT(send(idle, head_begun.data(), head_begun.size(), MSG_NOSIGNAL), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  auto sent = upload(std::string(4 << 20, 'x'));
  close(idle);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 303) << sent->body;
  EXPECT_EQ(desk_->proposals, 1);
}

}  // namespace
}  // namespace sumforge
