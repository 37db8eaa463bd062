// `sumforge reprint`: a set from the journal again, byte for byte, by its ID or its sheet number.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command/commands.h"
#include "journal/journal.h"

namespace sumforge {

void add_reprint_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

// An ID as log shows it: digits alone, 1 or more, within a 64-bit number; none for anything else
// (a sign, blanks, "0x10", 20 digits).
std::optional<std::int64_t> parse_set_id(std::string_view text);

// The ID of the one set that has the sheet number, printed on the date (YYYY-MM-DD) when one is
// given. Throws CommandFault when none has it, and UsageRefusal listing them when several do.
std::int64_t id_by_sheet(Journal& journal, int sheet, const std::string& on);

// YYYY-MM-DD, as log's DATE column shows it, for --on.
CLI::Validator date_check();

}  // namespace sumforge
