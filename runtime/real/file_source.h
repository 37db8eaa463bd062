// Opening the suite's data files (CDE.DAT) as DOS found them: a name matches whatever its case.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "runtime/item_reader.h"

namespace sumforge {

// Opens `name` in `directory` for reading: the exact name, else the one regular file (or link to
// one) whose name matches it without regard to ASCII case. Throws FileNotFound when there is none,
// RuntimeFault("Several files match NAME: A, B") when there are more, and RuntimeFault("Cannot read
// NAME: reason") for an unreadable file, or a directory of the exact name when no file of the name
// in another case stands in for it. Opening never waits: a
// FIFO with no writer reads as an empty file, and a read that waits for a FIFO's writer ends with
// Interrupted at a break signal.
std::unique_ptr<ByteSource> open_file_ignoring_case(const std::filesystem::path& directory, std::string_view name);

}  // namespace sumforge
