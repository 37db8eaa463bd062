// The server of the page on the fake service, on a port of its own on this computer, run on a
// thread of its own for each test.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "serve/server.h"
#include "serve/testing/fake_worksheet_service.h"

namespace sumforge::testing {

class RunningServer : public ::testing::Test {
 protected:
  explicit RunningServer(ServerLimits limits = {}, const PublicAccess& access = {})
      : server_(service_, errors_, limits, std::nullopt, access) {
    port_ = server_.bind({"127.0.0.1", 0}).value_or(0);
  }
  void SetUp() override {
    ASSERT_GT(port_, 0);
    runner_ = std::thread([this] { server_.run(); });
  }
  void TearDown() override {
    server_.stop();
    if (runner_.joinable()) runner_.join();
  }

  // A client of the server that waits up to `answer_time` for each answer.
  httplib::Client client(std::chrono::seconds answer_time = std::chrono::seconds(10)) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(answer_time);
    return client;
  }

  FakeWorksheetService service_;
  std::ostringstream errors_;
  WorksheetServer server_;
  int port_ = 0;
  std::thread runner_;
};

}  // namespace sumforge::testing
