// Every executable of the suite is this driver started at its own program.
#include "printout/printer_choice.h"
#include "runtime/real/real_platform.h"
#include "suite/programs.h"

int main(int argc, char** argv) {
  return sumforge::run_real_suite(sumforge::suite_programs(), SUMFORGE_FIRST_PROGRAM, sumforge::choose_printer, argc,
                                  argv);
}
