// `sumforge score`: a sheet's result, entered by its teacher, for the pupil's record of progress.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command/commands.h"

namespace sumforge {

void add_score_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);


}  // namespace sumforge
