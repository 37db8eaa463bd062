// Days of the calendar as the journal and its reports write them: YYYY-MM-DD.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

// The day `text` names, as 2026-09-14: four digits, two and two, a day that the calendar has; none
// for anything else ("2026-02-30", "2026-9-14", blanks).
inline std::optional<std::chrono::sys_days> calendar_day(std::string_view text) {
  auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int value = 0;
    const char* begin = text.data() + at;
    const char* end = begin + length;
    if (*begin < '0' || *begin > '9') return std::nullopt;
    const auto [stop, failure] = std::from_chars(begin, end, value);
    return failure == std::errc() && stop == end ? std::optional<int>(value) : std::nullopt;
  };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<int> year = number(0, 4);
  const std::optional<int> month = number(5, 2);
  const std::optional<int> day = number(8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

// The day as YYYY-MM-DD.
inline std::string calendar_day_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

// Today on this computer's calendar, as YYYY-MM-DD.
inline std::string local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace sumforge
