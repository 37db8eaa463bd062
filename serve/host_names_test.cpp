#include "serve/host_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumforge {
namespace {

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
