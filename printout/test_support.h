// Test pages, and the poppler-utils readers (pdftotext, pdfinfo) for the tests of the
// printout and of the printer destinations.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/testing/scratch_files.h"

namespace sumforge {

// "L1", "L2", ... each on a line of its own, ended by CR LF as the programs end lines.
std::string numbered_lines(int count);

// The program's place on PATH.
std::optional<std::filesystem::path> find_on_path(std::string_view program);

// What `program` (found on PATH) writes on stdout; a test failure when it is missing or fails.
std::string run_program(std::string_view program, std::initializer_list<std::string> arguments);

// The number after "Pages:" in pdfinfo's report on `pdf`.
int pdf_page_count(const std::filesystem::path& pdf);

}  // namespace sumforge
