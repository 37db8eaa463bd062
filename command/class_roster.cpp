#include "command/class_roster.h"

#include <filesystem>

#include "command/command_support.h"
#include "command/file_reading.h"
#include "journal/roster_list.h"

namespace sumforge {
namespace {

constexpr char kFormats[] = "sds (a School Data Sync folder) or oneroster (a OneRoster ZIP)";

// The files of a School Data Sync folder, read as they are asked for.
RosterFiles folder_files(const std::string& folder) {
  if (!std::filesystem::is_directory(folder)) {
    throw UsageRefusal{"--from sds " + folder + ": no such folder (it holds users.csv, classes.csv and enrollments.csv)",
                       ""};
  }
  return [folder](std::string_view name) -> std::optional<std::string> {
    const std::filesystem::path file = std::filesystem::path(folder) / name;
    std::error_code failure;
    if (std::filesystem::symlink_status(file, failure).type() == std::filesystem::file_type::not_found) {
      return std::nullopt;
    }
    return read_regular_file(file.string(), kLargestRosterFile, "a roster's file");
  };
}

}  // namespace

void add_roster_options(CLI::App& add, RosterOptions& options) {
  add.add_option("--from", options.from,
                 "reads the class list from a roster: sds DIR (School Data Sync v2.1 CSV) or oneroster FILE.zip "
                 "(OneRoster 1.1 CSV); pupils come at tier 1 in normal print")
      ->expected(2)
      ->type_name("FORMAT PATH");
  add.add_option("--class", options.class_id, "with --from: the sourcedId of the class in the roster")
      ->type_name("SOURCEDID");
}

bool from_roster(const RosterOptions& options) { return !options.from.empty(); }

std::vector<Pupil> read_roster_pupils(const RosterOptions& options) {
  const std::string& format = options.from.at(0);
  const std::string& path = options.from.at(1);
  if (!options.class_id || options.class_id->empty()) {
    throw UsageRefusal{"--from " + format + " takes --class SOURCEDID: the class's ID in the roster", ""};
  }
  try {
    if (format == "sds") return read_roster_class(RosterFormat::school_data_sync, folder_files(path), *options.class_id);
    if (format == "oneroster") {
      const std::map<std::string, std::string> files =
          roster_zip_files(read_regular_file(path, kLargestRosterFile, "a OneRoster ZIP"), path);
      const RosterFiles in_zip = [&files](std::string_view name) -> std::optional<std::string> {
        const auto found = files.find(std::string(name));
        return found == files.end() ? std::nullopt : std::optional(found->second);
      };
      return read_roster_class(RosterFormat::oneroster, in_zip, *options.class_id);
    }
  } catch (const RosterError& error) {
    const std::string where = error.file() == path ? "" : format == "sds" ? path + "/" : path + ": ";
    throw UsageRefusal{where + error.what() + "; no class was kept", ""};
  }
  throw UsageRefusal{"--from " + format + ": a roster is " + kFormats, ""};
}

}  // namespace sumforge
