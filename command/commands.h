// The sumforge command: the suite at its title screen, and the commands beside it (make, serve,
// log, reprint, print, setup, teacher), each added from its own file.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "serve/server.h"

namespace sumforge {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFault = 1;
inline constexpr int kExitUsage = 2;

// What a command may reach of the machine it runs on.
struct CommandContext {
  // An environment variable's value; none when unset.
  std::function<std::optional<std::string>(std::string_view)> setting;
  // Runs the suite from its title screen and gives its exit status.
  std::function<int()> start_suite;
  // Runs the web server with these options until it is stopped; gives its exit status.
  std::function<int(const ServeOptions& options)> start_server;
  std::ostream& out;
  std::ostream& errors;
};

// `arguments` without the program's name. Returns the exit status: kExitDone, kExitFault after a
// one-line report "sumforge: ..." on `errors`, kExitUsage after a refused argument.
int run_sumforge(std::span<const std::string> arguments, CommandContext& context);

}  // namespace sumforge
