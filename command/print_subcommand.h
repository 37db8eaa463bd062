// `sumforge print`: a file of printer bytes as PDF pages, as sumforge-print makes them; every
// argument after it is sumforge-print's.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

// Adds `print` to the command table; when it is the command given, `chosen` runs it.
void add_print_subcommand(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
