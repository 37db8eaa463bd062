// `sumforge pupil`: one pupil's data, exported for their family or erased.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "command/commands.h"
#include "journal/journal.h"

namespace sumforge {

void add_pupil_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

// What an erasure took away, as the commands say it: "Zoë Ng erased from class 4B: 3 sheets kept
// with no name, 2 scores deleted".
std::string erasure_report(const PupilErasure& erased, const std::string& class_name);

}  // namespace sumforge
