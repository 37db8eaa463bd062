// `sumforge make practice`: class sets of practice sheets, from one section on the command line, a
// description (--sheet FILE.toml), a preset (--preset NAME) or a sheet made before (--like SHEET).
// The practice exercise is the catalogue's row of descriptions, not of a suite program: a
// subcommand of `make` with options of its own.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>

#include "command/commands.h"
#include "command/make_support.h"

namespace sumforge {

// Adds `practice` to make's subcommands. The options both take (MadeSetOutput) go to `output`,
// given before the word `practice` or after it; when it is what was given, `chosen` runs it.
CLI::App* add_practice_subcommand(CLI::App& make, const std::shared_ptr<MadeSetOutput>& output,
                                  CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
