// `class add NAME --from sds DIR --class ID` and `--from oneroster FILE.zip --class ID`: a class
// list read from a school's management system's roster export, in place of a class list's CSV.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "journal/class_list.h"

namespace sumforge {

struct RosterOptions {
  std::vector<std::string> from;  // the format and its folder or file, when given
  std::optional<std::string> class_id;
};

// Adds --from and --class to `class add`.
void add_roster_options(CLI::App& add, RosterOptions& options);

// Whether --from was given.
bool from_roster(const RosterOptions& options);

// The pupils of the roster's class; a fault of the roster, an option missing or a format unknown
// is a UsageRefusal that says no class was kept.
std::vector<Pupil> read_roster_pupils(const RosterOptions& options);

}  // namespace sumforge
