// `sumforge presets`: the practice-sheet presets, shipped and the teacher's own, by curriculum and
// grade, with the objective each serves; `--curriculum us|england` lists one curriculum's alone.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "command/commands.h"

namespace sumforge {

// Adds `presets` to the command table.
void add_presets_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
