// `sumforge make practice`: class sets of practice sheets, from one section on the command line, a
// description (--sheet FILE.toml), a preset (--preset NAME) or a sheet made before (--like SHEET).
// The practice exercise is the catalogue's row of descriptions, not of a suite program, so `make`
// hands it its own options.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "command/commands.h"

namespace sumforge {

// Whether `make EXERCISE ...` makes sheets drawn from descriptions (`make practice`), which take the
// options of make_practice_app in place of make's own.
bool makes_described_sheets(std::string_view exercise);

// The command line of `make practice` (its arguments after those two words); when it is what was
// given, `chosen` runs it.
std::unique_ptr<CLI::App> make_practice_app(CommandContext& context, std::function<int()>& chosen);

}  // namespace sumforge
