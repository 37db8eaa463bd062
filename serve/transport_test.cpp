/*
 * Checks the decisions of the transport that can be made from plain values, without constructing a
 * Transport or sending a request. The first three tests run tables of inputs and expected answers
 * through one function or class each, and their failure messages name the row. The last depends on
 * the network interfaces of the machine it runs on, so for wildcard addresses it checks the form
 * of the URLs and not their exact list. The tests share no state and can run in any order.
 */
#include "serve/transport.h"

#include <gtest/gtest.h>

#include <string>

namespace sumforge {
namespace {

// An end of -1 leaves a range open, and a start of -1 asks for the last bytes. Ranges that touch,
// as 0-9 and 10-19, count as apart, while 0-10 and 5-20 overlap. Eight ranges pass and nine do
// not. Nothing may follow an open range, and a suffix range may not follow another, since its
// start depends on the body's size.
TEST(Ranges, AFewAscendingApartAreAnsweredAnyOtherListIsNot) {
  struct Case {
    httplib::Ranges ranges;
    bool modest;
  };
  // Parentheses matter here: they select the constructor that makes 2000 copies of the one range.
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
  // Two lengths that disagree leave the body's end unknown, so only the head is reported, although
  // two bytes follow it.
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
  };
  for (const Case& c : cases) {
    // With at most 200 head bytes and 50 body bytes, a declared length of 100 gives kHeadOnly at
    // once, even with 5 bytes received. The last row has 219 bytes and no blank line, hence
    // kTooLarge. When a second request follows the first, the length stops at the end of the
    // first.
    const RequestArrival arrival = request_arrival(c.received, 200, 50);
    EXPECT_EQ(arrival.state, c.state) << c.received;
    EXPECT_EQ(arrival.length, c.length) << c.received;
  }
}

TEST(HostNames, AServerAnswersToTheNamesItListensAs) {
  struct Case {
    ListenAddress bound;
    bool tls;
    const char* host;
    const char* local_address;
    bool accepted;
  };
  const Case cases[] = {
      {{"127.0.0.1", 8421}, false, "127.0.0.1:8421", "127.0.0.1", true},
      {{"127.0.0.1", 8421}, false, "localhost:8421", "127.0.0.1", true},
      {{"127.0.0.1", 8421}, false, "LocalHost.:8421", "127.0.0.1", true},
      {{"127.0.0.1", 8421}, false, "school.localhost:8421", "127.0.0.1", true},
      {{"127.0.0.1", 8421}, false, "[::1]:8421", "127.0.0.1", true},
      {{"127.0.0.1", 8421}, false, "127.0.0.1:8422", "127.0.0.1", false},
      {{"127.0.0.1", 8421}, false, "127.0.0.1", "127.0.0.1", false},
      {{"127.0.0.1", 8421}, false, "rebound.example:8421", "127.0.0.1", false},
      {{"127.0.0.1", 8421}, false, "127.0.0.1:8421x", "127.0.0.1", false},
      {{"127.0.0.1", 8421}, false, ":8421", "127.0.0.1", false},
      {{"127.0.0.1", 80}, false, "127.0.0.1", "127.0.0.1", true},
      {{"127.0.0.1", 443}, true, "localhost", "127.0.0.1", true},
      {{"127.0.0.1", 443}, false, "localhost", "127.0.0.1", false},
      {{"192.0.2.7", 8421}, false, "192.0.2.7:8421", "192.0.2.7", true},
      {{"192.0.2.7", 8421}, false, "localhost:8421", "192.0.2.7", false},
      {{"0.0.0.0", 8421}, false, "192.0.2.7:8421", "192.0.2.7", true},
      {{"0.0.0.0", 8421}, false, "localhost:8421", "127.0.0.1", true},
      {{"0.0.0.0", 8421}, false, "rebound.example:8421", "192.0.2.7", false},
      {{"0.0.0.0", 8421}, false, "0.0.0.0:8421", "192.0.2.7", true},
      {{"::", 8421}, false, "[2001:db8::5]:8421", "2001:db8::5", true},
      {{"::", 8421}, false, "[2001:db8::5:8421", "2001:db8::5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostNames(c.bound, c.tls).accepts(c.host, c.local_address), c.accepted)
        << c.bound.host << ":" << c.bound.port << " " << c.host;
  }
}

TEST(ReachableUrls, AWildcardAddressIsNeverPrinted) {
  for (const std::string wildcard : {"0.0.0.0", "::"}) {
    const std::vector<std::string> urls = reachable_urls({wildcard, 8421}, false);
    // Stops here on an empty list, which would otherwise let the loop below pass without checking
    // anything.
    ASSERT_FALSE(urls.empty());
    for (const std::string& url : urls) {
      EXPECT_TRUE(url.starts_with("http://")) << url;
      EXPECT_TRUE(url.ends_with(":8421/")) << url;
      EXPECT_EQ(url.find("0.0.0.0"), std::string::npos) << url;
      EXPECT_EQ(url.find("[::]"), std::string::npos) << url;
    }
  }
  EXPECT_EQ(reachable_urls({"127.0.0.1", 8421}, true), std::vector<std::string>{"https://127.0.0.1:8421/"});
}

}  // namespace
}  // namespace sumforge
