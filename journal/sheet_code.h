// Sheet codes: six symbols printed on a sheet and kept with it in the journal, unique for ever, by
// which a teacher (or a scanner) names the sheet. The symbols are the digits and capitals that no
// one reads as another: no 0 O 1 I L.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

inline constexpr std::string_view kSheetCodeSymbols = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t kSheetCodeLength = 6;

// A code drawn at random from the operating system's source (libsodium), each symbol alike.
std::string random_sheet_code();

// The code `text` names, in capitals; none when it is not six of the symbols. Small letters are
// taken as capitals, as a teacher may type them.
std::optional<std::string> sheet_code_of(std::string_view text);

}  // namespace sumforge
