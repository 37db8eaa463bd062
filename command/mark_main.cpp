// sumforge-mark ARGUMENTS: `sumforge mark`, which that command runs in its own place.
#include <iostream>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/mark_command.h"
#include "runtime/real/real_platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  sumforge::CommandContext context{
      sumforge::environment_setting,
      [] { return sumforge::kExitUsage; },
      [](const sumforge::ServeOptions&) { return sumforge::kExitUsage; },
      std::cout,
      std::cerr,
  };
  return sumforge::run_mark(arguments, context);
}
