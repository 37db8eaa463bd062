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

// The seconds of a time as M:SS: minutes 0 to 599, seconds two digits below 60 ("3:05", "12:40");
// none for anything else ("3:5", "3:60", "-1:00").
std::optional<int> parse_minutes_seconds(std::string_view text);
// Seconds as M:SS.
std::string minutes_seconds(int seconds);

}  // namespace sumforge
