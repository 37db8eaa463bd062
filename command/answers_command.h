// `sumforge answers`: sheets opened for pupils to answer on the page's /answer, closed, listed,
// and their marks released.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

void add_answers_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
