// Class lists read from a school's management system, as it exports its rosters: Microsoft School
// Data Sync (v2.1 CSV: users.csv, classes.csv, enrollments.csv in one folder) or OneRoster 1.1 CSV
// (those files and manifest.csv in one ZIP). One class is taken, by its sourcedId: its pupils
// (enrolled with the role student) by their given and family names, in the order of their
// enrollments. Rosters carry no tiers or print sizes: every pupil is at tier 1 in normal print, for
// the teacher to set.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "journal/class_list.h"

namespace sumforge {

enum class RosterFormat {
  school_data_sync,
  oneroster,
};

// The tier every pupil of a roster is given.
inline constexpr char kRosterTier[] = "1";
// A roster's file at most: a whole district's users, with room to spare.
inline constexpr std::size_t kLargestRosterFile = std::size_t{64} << 20;

// The first fault of a roster, where it is: what() is "FILE: line L, column C: WHAT".
class RosterError : public std::runtime_error {
 public:
  RosterError(const std::string& file, std::size_t line, std::size_t column, const std::string& what)
      : std::runtime_error(file + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                           what),
        file_(file),
        line_(line),
        column_(column) {}

  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string file_;
  std::size_t line_;
  std::size_t column_;
};

// A roster's file by its name ("users.csv"): its bytes, none when the roster has no such file.
using RosterFiles = std::function<std::optional<std::string>(std::string_view name)>;

// The pupils of the class whose sourcedId is `class_id`, read as strictly as a class list's CSV
// (read_class_list), each fault a RosterError naming its file: a missing file or column (columns
// are found by name in any case; others are passed over), a line with more or fewer fields than
// its header, a class not in classes.csv, an enrollment of a user not in users.csv, a pupil with
// no name, a name that is not one (kept_pupil_name), two pupils of one name, no pupils, or more
// than kMostPupils. A OneRoster roster's manifest must say oneroster.version 1.1; its rows marked
// tobedeleted are passed over. A UTF-8 byte-order mark, which these exports often begin with, is
// passed over too.
std::vector<Pupil> read_roster_class(RosterFormat format, const RosterFiles& files, std::string_view class_id);

// A class of a roster, as classes.csv lists it.
struct RosterClass {
  std::string id;     // its sourcedId
  std::string title;  // "" where the file gives none
};
// The classes of the roster, in the order of classes.csv, those marked tobedeleted left out; its
// faults as read_roster_class's.
std::vector<RosterClass> roster_classes(RosterFormat format, const RosterFiles& files);

// The files of a OneRoster ZIP by name, those at its top alone, each at most kLargestRosterFile
// and all of them at most `most_bytes`. A file that is not a ZIP, or one damaged (its CRC-32), is
// a RosterError naming `zip_name`.
std::map<std::string, std::string> roster_zip_files(std::string_view zip, const std::string& zip_name,
                                                    std::size_t most_bytes = static_cast<std::size_t>(-1));

}  // namespace sumforge
