// The sumforge command: the suite at its title screen with no arguments, its commands with them.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/serve_command.h"
#include "printout/printer_choice.h"
#include "runtime/real/pipe_printer.h"
#include "runtime/real/real_platform.h"
#include "suite/programs.h"

int main(int argc, char** argv) {
  // A printer destination whose reader leaves (a FIFO, a command) is a printer fault to report, as
  // in the suite, not a silent death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // A signal that ends a command ends the printing command it started too (the suite, when it
  // starts, puts its own break handling in place of this).
  sumforge::end_print_commands_with_the_program();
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
