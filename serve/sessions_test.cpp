#include "serve/sessions.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

using namespace std::chrono_literals;

class OnATestClock : public testing::Test {
 protected:
  WallClock clock() {
    return [this] { return WallTime(now_); };
  }
  std::chrono::seconds now_{1'000'000};
  MemorySignInRecords records_;
};

TEST_F(OnATestClock, ANameTriedFromManyAddressesWaitsAndTheWaitsDouble) {
  SignInThrottle throttle({}, clock(), records_);
  for (int address = 1; address <= 3; ++address) {
    EXPECT_EQ(throttle.start_try("ms.khan", "10.0.0." + std::to_string(address)), 0s);
  }
  const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  int other = 0;
  for (std::chrono::seconds wait : expected) {
    EXPECT_EQ(throttle.start_try("ms.khan", "10.0.1." + std::to_string(wait.count())), 0s);
    EXPECT_EQ(throttle.start_try("ms.khan", "10.0.9.9"), wait) << "from an address never seen";
    EXPECT_EQ(throttle.start_try("ms.khan", "10.0.9.9"), wait) << "a refused try is not counted";
    EXPECT_EQ(throttle.start_try("mr.lee", "10.0.8." + std::to_string(++other)), 0s) << "another name";
    now_ += wait;
  }
  now_ += 25h;
  EXPECT_EQ(throttle.start_try("ms.khan", "10.0.9.9"), 0s);
  EXPECT_EQ(throttle.start_try("ms.khan", "10.0.9.8"), 0s) << "a day later the count starts again";
}

// Every spelling of a name signs in to one account, so they share one count.
TEST_F(OnATestClock, ANameInEveryCaseIsOneName) {
  SignInThrottle throttle({}, clock(), records_);
  int address = 0;
  for (const char* spelling : {"ms.khan", "MS.KHAN", "Ms.Khan", "mS.kHAN"}) {
    EXPECT_EQ(throttle.start_try(spelling, "10.0.0." + std::to_string(++address)), 0s);
  }
  EXPECT_EQ(throttle.start_try("MS.khan", "10.0.9.9"), 1s);
  throttle.succeeded("MS.KHAN", "10.0.9.9");
  EXPECT_EQ(throttle.start_try("ms.khan", "10.0.9.9"), 0s);
}

TEST_F(OnATestClock, AnAddressTryingManyNamesWaitsLongerThanAName) {
  SignInThrottle throttle({}, clock(), records_);
  for (int name = 0; name < 14;) {
    const std::chrono::seconds wait = throttle.start_try("guess" + std::to_string(name), "10.0.0.7");
    if (wait.count() == 0) ++name;
    now_ += wait;
  }
  EXPECT_EQ(throttle.start_try("ms.khan", "10.0.0.7"), 15min);
  EXPECT_EQ(throttle.start_try("ms.khan", "10.0.0.8"), 0s);
  throttle.succeeded("ms.khan", "10.0.0.7");
  EXPECT_EQ(throttle.start_try("guess0", "10.0.0.7"), 0s);
}

// A machine on IPv6 is given a /64, and takes any address in it at will.
TEST_F(OnATestClock, AnIpv6AddressCountsWithTheOthersOfItsSlash64) {
  SignInThrottle throttle({}, clock(), records_);
  for (int name = 0; name < 4; ++name) {
    EXPECT_EQ(throttle.start_try("guess" + std::to_string(name), "2001:db8:1:2::" + std::to_string(name + 1)), 0s);
  }
  EXPECT_EQ(throttle.start_try("ms.khan", "2001:db8:1:2:ffff:ffff:ffff:ffff"), 1s);
  EXPECT_EQ(throttle.start_try("ms.khan", "2001:db8:1:3::1"), 0s) << "the next /64";

  const std::pair<const char*, const char*> cases[] = {
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:DB8:1:2::9", "2001:db8:1:2::/64"},
      {"::1", "::/64"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"192.0.2.7", "192.0.2.7"},
      {"", ""},
  };
  for (const auto& [address, counted] : cases) EXPECT_EQ(throttled_address(address), counted) << address;
}

TEST_F(OnATestClock, TheStoreKeepsOnlyAHashAndDropsTheLeastUsedPastItsBound) {
  SessionStore store({8h, 12h, 2}, clock(), records_);
  const std::string first = store.start("ms.khan", "s1");
  const std::string second = store.start("mr.lee", "s2");
  EXPECT_NE(first, second);
  now_ += 2min;
  ASSERT_TRUE(store.find(first));
  EXPECT_EQ(store.find(first)->teacher, "ms.khan");
  EXPECT_EQ(store.find(first)->csrf_token.size(), 64u);
  const std::string third = store.start("ms.ng", "s3");
  EXPECT_TRUE(store.find(first));
  EXPECT_FALSE(store.find(second)) << "the least recently used went";
  EXPECT_TRUE(store.find(third));
  store.end(third);
  EXPECT_FALSE(store.find(third));
  EXPECT_FALSE(store.find(""));
}

// A restart of the server: new stores on the records the old ones kept.
TEST_F(OnATestClock, WhatTheRecordsKeepOutlastsTheStoresAndHoldsNoToken) {
  std::string token;
  std::string form_token;
  {
    SessionStore store({}, clock(), records_);
    token = store.start("ms.khan", "s1");
    form_token = store.find(token)->csrf_token;
    SignInThrottle throttle({}, clock(), records_);
    for (int guess = 0; guess < 4; ++guess) EXPECT_EQ(throttle.start_try("ms.khan", "10.0.0.7"), 0s);
  }
  EXPECT_FALSE(records_.session(token)) << "kept under a hash of the token alone";
  SessionStore store({}, clock(), records_);
  ASSERT_TRUE(store.find(token));
  EXPECT_EQ(store.find(token)->teacher, "ms.khan");
  EXPECT_EQ(store.find(token)->csrf_token, form_token);
  EXPECT_NE(store.find(store.start("ms.khan", "s1"))->csrf_token, form_token) << "each session its own";
  SignInThrottle throttle({}, clock(), records_);
  EXPECT_EQ(throttle.start_try("MS.Khan", "10.0.0.8"), 1s) << "the name in any case";
}

}  // namespace
}  // namespace sumforge
