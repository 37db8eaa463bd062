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

}  // namespace sumforge
