// `sumforge teacher add|list|remove|passwd NAME [--journal FILE]`: the teachers who may sign in to
// the page, kept in teachers.sqlite beside the journal (the settings' journal, or FILE's).
// Passwords are asked twice, without echo, from the terminal; from standard input, one a line,
// when it is no terminal (for scripts). No password is ever shown or logged.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

// Adds `teacher` to the command table; when it is the command given, `chosen` runs it.
void add_teacher_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
