// Where the printer's bytes go. The setting SUMFORGE_PRINTER chooses one (see choose_printer).
#pragma once

#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace sumforge {

// "Printer fault: DESTINATION: REASON", with its parts for a command to report in its own words.
class PrinterFault : public RuntimeFault {
 public:
  PrinterFault(std::string_view destination, std::string_view reason)
      : RuntimeFault("Printer fault: " + std::string(destination) + ": " + std::string(reason)),
        destination_(destination),
        reason_(reason) {}

  const std::string& destination() const { return destination_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string destination_;
  std::string reason_;
};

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
  // Whether the destination takes a typeset document (a PDF) as a job, as send_document gives it:
  // a PDF file does, and so does a command, which gets the PDF's bytes; a raw file or device, which
  // a printer reads, takes printer bytes only.
  virtual bool takes_documents() const { return false; }
  // The job's whole output as a PDF, for a destination that takes documents; end_job then makes it
  // final. Throws as send does.
  virtual void send_document(std::string_view pdf) { send(pdf); }
  // Makes the job's output final; the next send begins a new job. Throws as send does.
  virtual void end_job() = 0;
  // Where the last job that printed anything went; empty when none did.
  virtual std::string last_printout() const = 0;
  // From now on a job that ends is made final all but its name, which waits for publish: several
  // destinations then show their files together or not at all. A destination whose bytes go
  // straight out (a raw file, a command) has nothing to hold.
  virtual void hold_output() {}
  // Names what end_job has held, and stops holding. Throws as send does.
  virtual void publish() {}
};

// Throws PrinterFault.
[[noreturn]] void printer_fault(std::string_view destination, std::string_view reason);

}  // namespace sumforge
