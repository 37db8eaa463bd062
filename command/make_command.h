// `sumforge make`: class sets of one exercise, printed as the worksheet programs print them.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

// Adds `make` to the command table; when it is the command given, `chosen` runs it.
void add_make_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
