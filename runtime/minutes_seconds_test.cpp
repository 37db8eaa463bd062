#include "runtime/minutes_seconds.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

TEST(MinutesSeconds, ReadsAndWritesM_SS) {
  EXPECT_EQ(parse_minutes_seconds("3:05"), 185);
  EXPECT_EQ(parse_minutes_seconds("0:00"), 0);
  EXPECT_EQ(parse_minutes_seconds("599:59"), 599 * 60 + 59);
  for (const char* refused : {"", "3", ":05", "3:5", "3:60", "600:00", "999:59", "-1:00", "3:05 ", "1234:00", "a:00"}) {
    EXPECT_FALSE(parse_minutes_seconds(refused)) << refused;
  }
  EXPECT_EQ(minutes_seconds(185), "3:05");
  EXPECT_EQ(minutes_seconds(600), "10:00");
}

}  // namespace
}  // namespace sumforge
