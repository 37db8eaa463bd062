// Signing in on the running server: the throttle under tries sent at once, and the sessions and
// waits across a restart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "serve/server.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

using namespace std::chrono_literals;

ServerLimits limits_for_many_clients() {
  ServerLimits limits;
  limits.connections_per_address = 128;
  return limits;
}

class SignInUnderLoadTest : public testing::RunningServer {
 protected:
  SignInUnderLoadTest() : RunningServer(limits_for_many_clients()) {}
};

// Each check of a password takes a tenth of a second, as a real hash does: tries that all arrive
// before the first is checked must still be counted one after another.
TEST_F(SignInUnderLoadTest, FiftyTriesSentAtOnceGetNoMoreChecksThanTriesSentInTurn) {
  service_.add_teacher("ms.khan", "correct horse");
  service_.while_signing_in = [] { std::this_thread::sleep_for(100ms); };
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::vector<std::future<int>> statuses;
  for (int guess = 0; guess < 50; ++guess) {
    statuses.push_back(std::async(std::launch::async, [&, guess] {
      httplib::Client browser = client(60s);
      started.wait();
      auto answer = browser.Post(
          "/sign-in", httplib::Params{{"name", "ms.khan"}, {"password", "guess number " + std::to_string(guess)}});
      return answer ? answer->status : 0;
    }));
  }
  go.set_value();
  int refused = 0;
  int waiting = 0;
  for (std::future<int>& status : statuses) {
    const int answered = status.get();
    refused += answered == 401;
    waiting += answered == 429;
  }
  // Three free failures, and the fourth that sets the first wait.
  EXPECT_EQ(service_.passwords_checked(), 4);
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(waiting, 46);
}

// The clock stands still: the one-second wait of the fourth failure outlasts any restart.
ServerLimits limits_at_a_stopped_clock() {
  ServerLimits limits;
  limits.clock = [] { return WallTime(std::chrono::hours(500'000)); };
  return limits;
}

// A server on `service` for as long as it lives, as one run of `sumforge serve`.
class ServerRun {
 public:
  explicit ServerRun(testing::FakeWorksheetService& service) : server_(service, errors_, limits_at_a_stopped_clock()) {
    port_ = server_.bind({"127.0.0.1", 0}).value_or(0);
    runner_ = std::thread([this] { server_.run(); });
  }
  ~ServerRun() {
    server_.stop();
    runner_.join();
  }
  httplib::Result sign_in(const std::string& name, const std::string& password) {
    return httplib::Client("127.0.0.1", port_)
        .Post("/sign-in", httplib::Params{{"name", name}, {"password", password}});
  }
  httplib::Result get(const std::string& path, const std::string& cookie) {
    return httplib::Client("127.0.0.1", port_).Get(path, {{"Cookie", cookie}});
  }

 private:
  std::ostringstream errors_;
  WorksheetServer server_;
  int port_ = 0;
  std::thread runner_;
};

TEST(SignInAcrossARestart, SignsNoOneOutAndClearsNoWait) {
  testing::FakeWorksheetService service;
  service.add_teacher("ms.khan", "correct horse");
  std::string cookie;
  {
    ServerRun first(service);
    auto signed_in = first.sign_in("ms.khan", "correct horse");
    ASSERT_TRUE(signed_in);
    ASSERT_EQ(signed_in->status, 303);
    cookie = signed_in->get_header_value("Set-Cookie").substr(0, signed_in->get_header_value("Set-Cookie").find(';'));
    for (int guess = 0; guess < 4; ++guess) first.sign_in("mr.lee", "guess " + std::to_string(guess));
  }
  ServerRun second(service);
  auto page = second.get("/", cookie);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200) << "still signed in";
  auto guess = second.sign_in("mr.lee", "another guess");
  ASSERT_TRUE(guess);
  EXPECT_EQ(guess->status, 429) << "still waiting";
}

}  // namespace
}  // namespace sumforge
