#include "serve/retention.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "serve/testing/fake_worksheet_service.h"

namespace sumforge {
namespace {

using testing::FakeWorksheetService;

TEST(RetentionTimer, RetiresTheIdleClassesAtTheStartAndThenAgain) {
  FakeWorksheetService service;
  service.add_class({"4B", {{"Zoë Ng", "1", false, ""}, {"Sam Lee", "1", false, ""}}}, "2026-01-05 09:00:00");
  service.add_class({"5C", {{"Kim", "1", false, ""}}}, "2026-12-21 09:30:00");
  service.idle_classes = {"4B"};
  std::ostringstream out;
  std::ostringstream errors;
  {
    const RetentionTimer timer(service, 30, out, errors);
  }
  EXPECT_EQ(service.retirements_asked(), std::vector<int>{30}) << "once at the start, however soon it ends";
  EXPECT_EQ(out.str(), "Retired class 4B: no sheet in 30 days; 2 pupils erased\n");
  EXPECT_EQ(errors.str(), "");
  EXPECT_FALSE(service.class_list("4B", std::nullopt));
  EXPECT_TRUE(service.class_list("5C", std::nullopt));

  const RetentionTimer often(service, 400, out, errors, std::chrono::milliseconds(1));
  for (int waited = 0; service.retirements_asked().size() < 3 && waited < 10000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(service.retirements_asked().size(), 3u);
}

}  // namespace
}  // namespace sumforge
