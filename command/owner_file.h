// CDE.DAT, which every program reads at its start: its last item is the owner line, an
// 8-character site code and then the school's name, which the sheets print from the line's 9th
// character on.
#pragma once

#include <string>
#include <string_view>

namespace sumforge {

inline constexpr char kOwnerFileName[] = "CDE.DAT";

// The site code of `name`: its first eight letters and digits in capitals, filled out to eight
// with 0 ("Hillside Primary School" gives HILLSIDE, "St. Ann's" STANNS00).
std::string site_code(std::string_view name);

// Why the programs would not read `name` back whole as the owner heading; empty when they would.
std::string owner_name_problem(std::string_view name);

// The file's text for `name`: one line, code and name, ended as DOS text files are.
std::string owner_file_text(std::string_view name);

// `name` (UTF-8) with the common characters that code page 437 lacks in their plain forms: dashes
// as "-", curly quotes as straight ones, an ellipsis as "...", a no-break space as a blank.
std::string plain_owner_name(std::string_view name);

// What a teacher should know of how `heading` (UTF-8, after plain_owner_name) prints: the
// characters that come out as "?", or empty when there are none.
std::string missing_characters_note(std::string_view heading);
// Where a line of `room` columns cuts `heading` (the sheets have 80; the title screen, with the
// site code before the name, 72), as a sentence starting with `where`; empty when it fits.
std::string cut_note(std::string_view heading, std::size_t room, std::string_view where);

}  // namespace sumforge
