// `sumforge serve`: the make form and the journal's recent sets in a browser, served by
// sumforge-serve, which takes this process's place.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

#include "command/commands.h"
#include "serve/server.h"

namespace sumforge {

// Adds `serve` to the command table; when it is the command given, `chosen` runs it.
void add_serve_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

// Runs sumforge-serve in this process's place, from beside this program (the build tree) or from
// ../libexec/sumforge/ (an installed tree). Returns only when that fails, after its report.
int exec_server(const ServeOptions& options, std::ostream& errors);

}  // namespace sumforge
