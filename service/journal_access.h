// The journal as the settings name it, for every command and the page, and its times as their
// lists show them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

// An environment variable's value; none when unset.
using SettingLookup = std::function<std::optional<std::string>(std::string_view)>;

// The journal's file as the settings name it (see journal_path); none when they turn the journal
// off. Throws JournalError when there is no home folder to keep it in.
std::optional<std::filesystem::path> journal_file(const SettingLookup& setting);

// A journal time (seconds since 1970) as the local date and time, "2026-12-22 09:38:00".
std::string local_date_time(std::int64_t seconds);

}  // namespace sumforge
