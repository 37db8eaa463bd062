// Signing in on the running server: the throttle under tries sent at once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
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
      auto answer = browser.Post("/sign-in", httplib::Params{{"name", "ms.khan"},
                                                            {"password", "guess number " + std::to_string(guess)}});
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

}  // namespace
}  // namespace sumforge
