/*
 * Throws for a key or a file instead of returning nullopt or a null pointer.
 */
#include "runtime/platform.h"

#include "runtime/runtime.h"

namespace sumforge {

std::optional<std::string> NullDisplay::read_key() { throw RuntimeFault("No keyboard"); }

std::unique_ptr<ByteSource> NullServices::open_file(std::string_view name) { throw FileNotFound(name); }

}  // namespace sumforge
