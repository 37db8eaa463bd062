// The suite's five programs by name, as chain_program starts them.
#pragma once

#include <span>

#include "runtime/runtime.h"

namespace sumforge {

std::span<const ProgramEntry> suite_programs();

}  // namespace sumforge
