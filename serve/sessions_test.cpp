#include "serve/sessions.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

using namespace std::chrono_literals;

class OnATestClock : public testing::Test {
 protected:
  SteadyClock clock() {
    return [this] { return std::chrono::steady_clock::time_point(now_); };
  }
  std::chrono::seconds now_{1'000'000};
};

TEST_F(OnATestClock, ANameTriedFromManyAddressesWaitsAndTheWaitsDouble) {
  SignInThrottle throttle({}, clock());
  for (int address = 1; address <= 3; ++address) {
    EXPECT_EQ(throttle.wait("ms.khan", "10.0.0." + std::to_string(address)), 0s);
    throttle.failed("ms.khan", "10.0.0." + std::to_string(address));
  }
  const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  for (std::chrono::seconds wait : expected) {
    throttle.failed("ms.khan", "10.0.1." + std::to_string(wait.count()));
    EXPECT_EQ(throttle.wait("ms.khan", "10.0.9.9"), wait) << "from an address never seen";
    EXPECT_EQ(throttle.wait("mr.lee", "10.0.9.9"), 0s) << "another name";
  }
  now_ += 25h;
  throttle.failed("ms.khan", "10.0.9.9");
  EXPECT_EQ(throttle.wait("ms.khan", "10.0.9.8"), 0s) << "a day later the count starts again";
}

// Every spelling of a name signs in to one account, so they share one count.
TEST_F(OnATestClock, ANameInEveryCaseIsOneName) {
  SignInThrottle throttle({}, clock());
  for (const char* spelling : {"ms.khan", "MS.KHAN", "Ms.Khan", "mS.kHAN"}) throttle.failed(spelling, "10.0.0.1");
  EXPECT_EQ(throttle.wait("MS.khan", "10.0.9.9"), 1s);
  throttle.succeeded("MS.KHAN", "10.0.9.9");
  EXPECT_EQ(throttle.wait("ms.khan", "10.0.9.9"), 0s);
}

TEST_F(OnATestClock, AnAddressTryingManyNamesWaitsLongerThanAName) {
  SignInThrottle throttle({}, clock());
  for (int name = 0; name < 14; ++name) throttle.failed("guess" + std::to_string(name), "10.0.0.7");
  EXPECT_EQ(throttle.wait("ms.khan", "10.0.0.7"), 15min);
  EXPECT_EQ(throttle.wait("ms.khan", "10.0.0.8"), 0s);
  throttle.succeeded("ms.khan", "10.0.0.7");
  EXPECT_EQ(throttle.wait("guess0", "10.0.0.7"), 0s);
}

TEST_F(OnATestClock, TheStoreKeepsOnlyAHashAndDropsTheLeastUsedPastItsBound) {
  SessionStore store({8h, 12h, 2}, clock());
  const std::string first = store.start("ms.khan", "s1");
  const std::string second = store.start("mr.lee", "s2");
  EXPECT_NE(first, second);
  now_ += 1s;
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

}  // namespace
}  // namespace sumforge
