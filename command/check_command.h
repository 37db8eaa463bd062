// `sumforge check`: SQLite's full check of the journal, and which of its sets can still be read and
// reprinted when it is damaged.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

void add_check_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
