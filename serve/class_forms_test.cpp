#include "serve/class_forms.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

// A class's name of any characters makes a download name of ASCII letters, digits and '-' only,
// so that no quote, line break or slash reaches the Content-Disposition header or a file system.
TEST(ClassForms, AClassNameMakesASafeFileStem) {
  const struct {
    std::string_view name;
    std::string_view stem;
  } cases[] = {
      {"3B", "class-3B"},
      {"Year 3 Oak", "class-Year-3-Oak"},
      {"Room <12> & \"B\"", "class-Room-12-B"},
      {"../../etc\r\nX: y", "class-etc-X-y"},
      {"Zoë's", "class-Zo-s"},
      {"ÉÉ", "class"},
  };
  for (const auto& c : cases) EXPECT_EQ(class_file_stem(c.name), c.stem) << c.name;
}

TEST(ClassForms, TheDayDoneIsACalendarDayNotToCome) {
  const struct {
    std::string_view day;
    bool accepted;
  } cases[] = {
      {"2026-12-24", true}, {"2024-02-29", true},  {"2026-12-25", false}, {"2026-02-29", false},
      {"2026-1-05", false}, {" 2026-12-01", false}, {"", false},          {"20261201", false},
  };
  for (const auto& c : cases) EXPECT_EQ(done_on_problem(c.day, "2026-12-24").empty(), c.accepted) << c.day;
}

}  // namespace
}  // namespace sumforge
