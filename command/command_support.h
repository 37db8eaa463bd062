// What the commands share: how they end, and the journal they read and write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "command/commands.h"
#include "journal/journal.h"
#include "service/journal_access.h"

namespace sumforge {

// A fault that ends a command: its one-line report follows "sumforge: ". Reports hold the values as
// they were given; their control bytes are escaped once, where they are shown.
class CommandFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A refused argument that only shows once the command runs: exit status 2.
struct UsageRefusal {
  std::string report;
  std::string listing;  // what follows the report, such as the sets it could have meant
};

// The journal's file as the settings name it; none when they turn the journal off. Throws
// JournalError when there is no home folder to keep it in.
std::optional<std::filesystem::path> journal_file(const CommandContext& context);
// The journal the settings name. Throws CommandFault when it is off, JournalError when it cannot be
// opened.
Journal open_journal(const CommandContext& context);

}  // namespace sumforge
