/*
 * Builds and throws PrinterFault, so a call here never returns.
 */
#include "runtime/printer_destination.h"

namespace sumforge {

void printer_fault(std::string_view destination, std::string_view reason) {
  throw PrinterFault(destination, reason);
}

}  // namespace sumforge
