// `sumforge mark`: scans of the class's practice sheets marked against their keys, as a proposal
// that the teacher reviews and confirms; confirmed marks go in as `score` puts them. It runs in
// sumforge-mark, which `sumforge mark` starts in its own place, so that the scan libraries load
// only where they are used.
#pragma once

#include <span>
#include <string>

#include "command/commands.h"

namespace sumforge {

// `sumforge mark ARGUMENTS`, `arguments` without "mark". Returns the exit status as run_sumforge.
int run_mark(std::span<const std::string> arguments, CommandContext& context);

}  // namespace sumforge
