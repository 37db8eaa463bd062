// The printer as a file or device that takes the raw bytes, ESC/P codes and all.
#pragma once

#include <string>
#include <string_view>

#include "runtime/real/printer_destination.h"

namespace sumforge {

// Appends each job to `path`, which is opened at a job's first byte, so that a program that
// prints nothing creates nothing.
class RawPrinter : public PrinterDestination {
 public:
  explicit RawPrinter(std::string path);
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;
  ~RawPrinter() override;

  void send(std::string_view bytes) override;
  void end_job() override;
  std::string last_printout() const override { return last_printout_; }

 private:
  [[noreturn]] void fail(int error) const;

  std::string path_;
  int fd_ = -1;
  std::string last_printout_;
};

}  // namespace sumforge
