// `sumforge setup`: CDE.DAT in the current directory, the site code and school's name every
// program reads at its start.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

// Adds `setup` to the command table; when it is the command given, `chosen` runs it.
void add_setup_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
