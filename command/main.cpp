// The sumforge command: the suite at its title screen with no arguments, its commands with them.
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
      sumforge::environment_setting,
      [&] { return sumforge::run_real_suite(sumforge::suite_programs(), "TITLEPG", sumforge::choose_printer, argc, argv); },
      [](const sumforge::ServeOptions& options) { return sumforge::exec_server(options, std::cerr); },
      std::cout,
      std::cerr,
  };
  return sumforge::run_sumforge(arguments, context);
}
