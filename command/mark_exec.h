// `sumforge mark` in the sumforge command: it starts sumforge-mark in its own place (command/
// mark_command.h), so that the scan libraries load only where they are used.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

// Adds `mark` to the command table; when it is the command given, `chosen` runs sumforge-mark in
// this process's place, from beside this program or from ../libexec/sumforge/, with its arguments.
void add_mark_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
