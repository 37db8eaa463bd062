// Running `sumforge` in a test: its settings from a map, and what it prints kept.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command/commands.h"

namespace sumforge {

struct CommandRun {
  int status;
  std::string out;
  std::string errors;
};

// `sumforge ARGUMENTS` with `settings` as its environment. The suite and the server, where a
// command starts them, are `start_suite` and `start_server`; by default they do nothing and give 0.
CommandRun run_command(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& settings,
                       std::function<int()> start_suite = [] { return 0; },
                       std::function<int(const ServeOptions&)> start_server = [](const ServeOptions&) { return 0; });

}  // namespace sumforge
