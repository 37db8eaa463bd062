// `sumforge log`: the journal of printed sets, one a line, and the table that `reprint` shows too.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "command/commands.h"
#include "journal/journal.h"

namespace sumforge {

void add_log_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

// The table's heading line and one entry's line, in fixed columns, so that grep and awk find every
// field in its place. The destination comes last, as it may hold blanks; an unfinished set's says
// so, with its fault. Control bytes from the journal are shown as escapes.
std::string journal_heading();
std::string journal_line(const JournalEntry& entry);

// The sheet code `text` names, in capitals; a UsageRefusal naming `option` when it is none.
std::string code_asked(std::string_view text, std::string_view option);

}  // namespace sumforge
