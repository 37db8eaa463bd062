#include "serve/request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace sumforge {
namespace {

TEST(Ranges, AFewAscendingApartAreAnsweredAnyOtherListIsNot) {
  struct Case {
    httplib::Ranges ranges;
    bool modest;
  };
  const httplib::Ranges thousands_of_whole_files(2000, {0, -1});
  const Case cases[] = {
      {{}, true},
      {{{0, -1}}, true},
      {{{-1, 500}}, true},
      {{{0, 9}, {20, 29}}, true},
      {{{0, 9}, {10, 19}, {40, -1}}, true},
      {{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {14, 15}}, true},
      {{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {14, 15}, {16, 17}}, false},
      {thousands_of_whole_files, false},
      {{{0, -1}, {0, -1}}, false},
      {{{0, 10}, {5, 20}}, false},
      {{{20, 29}, {0, 9}}, false},
      {{{0, -1}, {20, 29}}, false},
      {{{0, 9}, {-1, 5}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ranges_are_modest(cases[i].ranges), cases[i].modest) << i;
}

TEST(RequestArrival, AHeadIsWaitedForThenABodyOfAKnownModestLength) {
  struct Case {
    std::string received;
    Arrival state;
    std::size_t length;
  };
  const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string post = "POST /make HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  const std::string spaced = "POST /make HTTP/1.1\r\ncontent-LENGTH:\t5 \r\n\r\n";
  const std::string too_long = "POST /make HTTP/1.1\r\nContent-Length: 100\r\n\r\n";
  const std::string vague = "POST /make HTTP/1.1\r\nContent-Length: x\r\n\r\n";
  const std::string twice = "POST /make HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 2\r\n\r\n";
  const std::string chunked = "POST /make HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      {"", Arrival::kIncomplete, 0},
      {"GET / HTTP/1.1\r\nHost: a\r\n", Arrival::kIncomplete, 0},
      {get, Arrival::kWhole, get.size()},
      {get + "GET /style.css", Arrival::kWhole, get.size()},
      {post + "a=1", Arrival::kIncomplete, 0},
      {post + "a=1&b", Arrival::kWhole, post.size() + 5},
      {spaced + "a=1&b", Arrival::kWhole, spaced.size() + 5},
      {too_long + "short", Arrival::kHeadOnly, too_long.size()},
      {vague, Arrival::kHeadOnly, vague.size()},
      {twice + "ab", Arrival::kHeadOnly, twice.size()},
      {chunked + "5\r\na=1&b\r\n0\r\n\r\n", Arrival::kHeadOnly, chunked.size()},
      {"GET / HTTP/1.1\r\nX: " + std::string(200, 'a'), Arrival::kTooLarge, 0},
      {"GET / HTTP/1.1\r\nX: a\r", Arrival::kIncomplete, 0},
      {post + "a\nb\rc", Arrival::kWhole, post.size() + 5},
  };
  for (const Case& c : cases) {
    const RequestArrival arrival = request_arrival(c.received, 200, 50);
    EXPECT_EQ(arrival.state, c.state) << c.received;
    EXPECT_EQ(arrival.length, c.length) << c.received;
  }
}

// A POST to an upload's address alone is waited for up to the uploads' bound, and says how much
// it awaits, so that its body is read whole.
TEST(RequestArrival, AnUploadsLargerBodyIsWaitedForAtItsAddressAlone) {
  const struct {
    std::string head;
    Arrival state;
    std::size_t awaited_body;  // beyond the head
  } cases[] = {
      {"POST /up HTTP/1.1\r\nContent-Length: 100\r\n\r\n", Arrival::kIncomplete, 100},
      {"POST /up?x=1 HTTP/1.1\r\nContent-Length: 100\r\n\r\n", Arrival::kIncomplete, 100},
      {"POST /also HTTP/1.1\r\nContent-Length: 100\r\n\r\n", Arrival::kIncomplete, 100},
      {"POST /up HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", Arrival::kHeadOnly, 0},
      {"POST /upper HTTP/1.1\r\nContent-Length: 100\r\n\r\n", Arrival::kHeadOnly, 0},
      {"GET /up HTTP/1.1\r\nContent-Length: 100\r\n\r\n", Arrival::kHeadOnly, 0},
      {"POST /make HTTP/1.1\r\nContent-Length: 100\r\n\r\n", Arrival::kHeadOnly, 0},
  };
  constexpr std::string_view kUploads[] = {"/up", "/also"};
  for (const auto& c : cases) {
    const RequestArrival arrival = request_arrival(c.head + "a=1", 200, 50, kUploads, 1000);
    EXPECT_EQ(arrival.state, c.state) << c.head;
    EXPECT_EQ(arrival.awaited, c.awaited_body == 0 ? 0 : c.head.size() + c.awaited_body) << c.head;
  }
}

TEST(RequestArrival, AHeadOfLinesNotEndedByCrlfOrFoldedIsMalformedAsSoonAsItShows) {
  const char* const heads[] = {
      "GET / HTTP/1.1\nHost: a\n\n",
      "GET / HTTP/1.1\r\nHost: a\n\r\n",
      "GET / HTTP/1.1\nHost: a",
      "GET / HTTP/1.1\r\nHost: a\r\nX-Note: one\r\n folded\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\r\nX-Note: one\r\n\tfolded\r\n\r\n",
      "GET / HTTP/1.1\r\n Host: a\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\rX: b\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\rX",
      "\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n",
  };
  for (const std::string head : heads) {
    const RequestArrival arrival = request_arrival(head, 200, 50);
    EXPECT_EQ(arrival.state, Arrival::kMalformed) << head;
  }
}

}  // namespace
}  // namespace sumforge
