// `sumforge progress`: each pupil's scores over the weeks, as tables or as charts in a PDF.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

void add_progress_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
