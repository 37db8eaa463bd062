// The printer as a file or device that takes the raw bytes, ESC/P codes and all.
#pragma once

#include <string>
#include <string_view>

#include "runtime/printer_destination.h"
#include "runtime/unique_fd.h"

namespace sumforge {

// Appends each job to `path`, which is opened at a job's first byte, so that a program that
// prints nothing creates nothing. Nothing waits deaf to the break signals: a FIFO that nobody
// reads yet is opened once a reader comes, and a reader that stops taking bytes (a stalled FIFO,
// an offline printer) is waited for, and either wait ends with Interrupted at a break signal.
class RawPrinter : public PrinterDestination {
 public:
  explicit RawPrinter(std::string path);

  void send(std::string_view bytes) override;
  void end_job() override;
  std::string last_printout() const override { return last_printout_; }

 private:
  void open_destination();

  std::string path_;
  UniqueFd fd_;
  std::string last_printout_;
};

}  // namespace sumforge
