/*
 * Hands the arguments after the program's name, the SUMFORGE_PAPER setting and the standard
 * streams to run_print_command, returning its result.
 */
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "printout/print_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::optional<std::string_view> paper_setting;
  if (const char* paper = std::getenv("SUMFORGE_PAPER")) paper_setting = paper;
  return sumforge::run_print_command(arguments, paper_setting, std::cout, std::cerr);
}
