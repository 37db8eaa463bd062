// The command sumforge-print: the pages of a printer stream file as PDF and PNG pictures.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace sumforge {

inline constexpr int kExitWritten = 0;  // also when the stream prints nothing: no file then
inline constexpr int kExitFailed = 1;   // the input could not be read or the output written
inline constexpr int kExitBadArguments = 2;

// `arguments` without the program's name; `paper_setting` is the value of SUMFORGE_PAPER, if set.
int run_print_command(std::span<const std::string> arguments, std::optional<std::string_view> paper_setting,
                      std::ostream& out, std::ostream& errors);

}  // namespace sumforge
