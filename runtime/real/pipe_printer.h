// The printer as a command that takes the raw bytes on its standard input, such as "lp -o raw" for
// an ESC/P printer behind CUPS.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "runtime/printer_destination.h"
#include "runtime/unique_fd.h"

namespace sumforge {

// Each job starts `command` through /bin/sh -c at its first byte and ends by closing its input and
// waiting for it. The command's own output is kept off the screen, and only its last few kilobytes
// are kept, however much it writes: its last line goes into the fault it causes. A command that
// cannot start, that ends before it has taken every byte, or that ends with a status other than 0
// is a printer fault naming it and the status. The command runs in a process group of its own;
// after a break signal the suite stops it rather than wait for it, and the job ends with
// Interrupted, not a fault. Expects SIGPIPE to be ignored (install_signal_handlers does it).
//
// A program without the suite's signal handlers (the command line) calls
// end_print_commands_with_the_program() at its start: a signal that ends it then ends the commands
// still running first, and waits for them, as their own group is out of reach of the terminal's
// Ctrl-C and of a signal sent to the program alone.
class PipePrinter : public PrinterDestination {
 public:
  // `command` as the user set it, without the leading "|". A command of blanks only is a printer
  // fault here, before anything is printed.
  explicit PipePrinter(std::string command);
  PipePrinter(const PipePrinter&) = delete;
  PipePrinter& operator=(const PipePrinter&) = delete;
  ~PipePrinter() override;

  void send(std::string_view bytes) override;
  // A PDF goes to the command as it is.
  bool takes_documents() const override { return true; }
  void end_job() override;
  // "|COMMAND".
  std::string last_printout() const override { return last_printout_; }

 private:
  struct Ending {
    bool succeeded = false;
    bool stopped_by_break = false;
    bool took_everything = true;  // no byte was left in the pipe when the command ended
    std::string description;      // "exit status 1: lp: ...", with the command's last line of output
  };

  void start();
  // Closes the command's input, waits for it to end and lets it go.
  Ending finish();
  // Takes what the command has written so far into the kept tail, without waiting.
  void take_output();
  // The fault for an ending that is not a success; Interrupted when the suite stopped the command.
  [[noreturn]] void fail(const Ending& ending, std::string_view reason) const;

  std::string command_;
  pid_t child_ = -1;
  UniqueFd input_;   // the command's standard input
  UniqueFd output_;  // its standard output and error
  std::string output_tail_;
  std::string last_printout_;
};

// Installs, for each break signal and SIGQUIT that is not ignored, a handler that ends the commands
// of every PipePrinter still running (their whole groups, by SIGKILL, as a break in the suite does),
// waits for them, and then ends the program by the signal's default action.
void end_print_commands_with_the_program();

}  // namespace sumforge
