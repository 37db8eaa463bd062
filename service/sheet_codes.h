// The codes of sheets being made, drawn before their pages are typeset so that each page prints
// its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "journal/journal.h"

namespace sumforge {

// `count` codes: drawn by the journal, which never draws one twice, or at random where there is
// none (a set no journal keeps). Throws JournalError.
std::vector<std::string> fresh_sheet_codes(std::size_t count, Journal* journal);

}  // namespace sumforge
