// Where the printer's bytes go. The setting SUMFORGE_PRINTER chooses one (see choose_printer).
#pragma once

#include <string>
#include <string_view>

namespace sumforge {

class PrinterDestination {
 public:
  virtual ~PrinterDestination() = default;
  // The program that prints from now on, for destinations that name their output after it.
  virtual void program_started(std::string_view /*program*/) {}
  // The title of the job in progress or the next one, for destinations that keep one with the
  // pages (a PDF's document title); it holds until that job ends.
  virtual void set_title(std::string_view /*title*/) {}
  // Throws RuntimeFault("Printer fault: ...") when the bytes cannot go out, and Interrupted when a
  // break signal comes while the destination keeps them waiting.
  virtual void send(std::string_view bytes) = 0;
  // Makes the job's output final; the next send begins a new job. Throws as send does.
  virtual void end_job() = 0;
  // Where the last job that printed anything went; empty when none did.
  virtual std::string last_printout() const = 0;
};

// Throws RuntimeFault("Printer fault: DESTINATION: REASON").
[[noreturn]] void printer_fault(std::string_view destination, std::string_view reason);

}  // namespace sumforge
