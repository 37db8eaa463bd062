// `sumforge backup FILE` and `sumforge restore FILE`: the journal and the teachers' accounts beside
// it, copied into one backup file while programs and the server use them, and put back from one
// after it is checked. `backup --folder DIR --keep N` names each backup by its time and keeps the
// newest N there, for the system's daily timer.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

void add_backup_commands(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
