#include "runtime/printer_destination.h"

#include "runtime/runtime.h"

namespace sumforge {

void printer_fault(std::string_view destination, std::string_view reason) {
  throw RuntimeFault("Printer fault: " + std::string(destination) + ": " + std::string(reason));
}

}  // namespace sumforge
