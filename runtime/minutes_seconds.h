// The time a sheet took, as a score gives it, on the command line and on the page alike: M:SS.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

// The most minutes a time has: ten hours less a minute.
inline constexpr int kMostMinutes = 599;

// The seconds of a time as M:SS: minutes 0 to 599 in one to three digits, seconds two digits below
// 60 ("3:05", "12:40"); none for anything else ("3:5", "3:60", "-1:00", "600:00").
inline std::optional<int> parse_minutes_seconds(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 3 || text.size() != colon + 3) return std::nullopt;
  if (!std::all_of(text.begin(), text.begin() + colon, [](char c) { return c >= '0' && c <= '9'; }) ||
      !std::all_of(text.begin() + colon + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int minutes = 0;
  for (char c : text.substr(0, colon)) minutes = minutes * 10 + (c - '0');
  const int seconds = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
  if (minutes > kMostMinutes || seconds > 59) return std::nullopt;
  return minutes * 60 + seconds;
}

// What a time must be, in a refusal's words.
inline constexpr const char* kTimeAsMinutesSeconds = "a time as M:SS, as 3:05, up to 599:59";

// Seconds as M:SS.
inline std::string minutes_seconds(int seconds) {
  const int part = seconds % 60;
  return std::to_string(seconds / 60) + (part < 10 ? ":0" : ":") + std::to_string(part);
}

}  // namespace sumforge
