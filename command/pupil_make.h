// `sumforge make --class NAME`: a sheet for each pupil of a class list, and `reprint --pupil NAME`,
// their options added to make and reprint from here.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "command/commands.h"

namespace sumforge {

struct PupilMakeOptions {
  std::optional<std::string> class_name;
  std::optional<std::string> preset;
  std::optional<std::string> sheet_file;
  std::optional<std::string> dump;  // what was drawn, as JSON, with each sheet's code and pupil
  std::optional<std::string> language;  // every sheet's, in place of each tier's own
};

// Adds --class, --preset, --sheet, --dump and --language to make, and gives them.
std::vector<const CLI::Option*> add_pupil_make_options(CLI::App& make, PupilMakeOptions& options);

// Makes the class's sheets to `destination` (a PDF) and their keys to `keys` (empty: beside it,
// DEST-keys.pdf), with the heading, paper and seed given.
struct PupilMakeRun {
  std::string destination;
  std::optional<std::string> keys;
  std::optional<std::string> owner;
  std::optional<std::string> seed;
  std::optional<std::string> paper;
};
int make_pupil_sheets_command(const PupilMakeOptions& options, const PupilMakeRun& run, CommandContext& context);

// The pupil's latest sheet, or its key, to `destination` (empty: a new PDF here).
int reprint_pupil_command(const std::string& pupil, bool key, bool worksheet, const std::string& destination,
                          CommandContext& context);

}  // namespace sumforge
