// Reading the files a command is given (a class list, a sheet's description): whole, bounded, and
// never waiting on a FIFO or a device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

// Every byte left in the open file `fd`, or nothing once there are more than `largest` (the file
// grew after it was checked). A read error throws CommandFault naming the file: "FILE: REASON".
std::optional<std::string> read_to_end(int fd, const std::string& file, std::uint64_t largest);

// Every byte of `file`, which must be a regular file of at most `largest` bytes. A file that
// cannot be opened, is none or is larger is refused (UsageRefusal naming the file: "FILE: REASON",
// "FILE: larger than `what` can be (N MB)"); a read error throws CommandFault, as read_to_end.
std::string read_regular_file(const std::string& file, std::uint64_t largest, std::string_view what);

}  // namespace sumforge
