// The sumforge command: the suite at its title screen with no arguments, its commands with them.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "command/commands.h"
#include "printout/printer_choice.h"
#include "runtime/real/real_platform.h"
#include "suite/programs.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  sumforge::CommandContext context{
      [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
      },
      [&] { return sumforge::run_real_suite(sumforge::suite_programs(), "TITLEPG", sumforge::choose_printer, argc, argv); },
      std::cout,
      std::cerr,
  };
  return sumforge::run_sumforge(arguments, context);
}
