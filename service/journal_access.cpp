/*
 * Gathers the settings that place the journal and writes its times as local text.
 */
#include "service/journal_access.h"

#include <ctime>

#include "journal/journal.h"

namespace sumforge {

std::optional<std::filesystem::path> journal_file(const SettingLookup& setting) {
  return journal_path(setting("SUMFORGE_JOURNAL"), setting("XDG_STATE_HOME"), setting("HOME"));
}

std::string local_date_time(std::int64_t seconds) {
  auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "0000-00-00 00:00:00";  // for a time out of the calendar's range
  // Even a ten-digit year makes only 25 characters, so the text fits its 32 bytes.
  if (localtime_r(&time, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace sumforge
