#include "journal/roster_list.h"

#include <set>

#include "journal/csv_rows.h"
#include "journal/names.h"
#include "runtime/ascii_case.h"

namespace sumforge {
namespace {

constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);

// The class list's fault as a roster file's: its words, at its place.
RosterError in_file(const std::string& file, const ClassListError& error) {
  const std::string what = error.what();
  return RosterError(file, error.line(), error.column(), what.substr(what.find(": ") + 2));
}

// One of a roster's files, read: its rows, and where each named column is.
class RosterTable {
 public:
  // Reads `name` from `files`, which must have it, with the columns `needed` and, when there,
  // `optional`.
  RosterTable(const RosterFiles& files, std::string name, const std::vector<std::string_view>& needed,
              const std::vector<std::string_view>& optional = {})
      : name_(std::move(name)) {
    std::optional<std::string> bytes = files(name_);
    if (!bytes) throw RosterError(name_, 1, 1, "the roster has no " + name_);
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    try {
      rows_ = read_csv_rows(text);
    } catch (const ClassListError& error) {
      throw in_file(name_, error);
    }
    if (rows_.empty()) throw RosterError(name_, 1, 1, "the file is empty: its first line names its columns");
    find_columns(needed, true);
    find_columns(optional, false);
    for (std::size_t at = 1; at < rows_.size(); ++at) {
      const CsvRow& row = rows_[at];
      const std::size_t count = row.fields.size();
      const std::size_t columns = rows_.front().fields.size();
      if (count != columns) {
        const std::size_t line = count < columns ? row.end_line : row.fields[columns].line;
        const std::size_t column = count < columns ? row.end_column : row.fields[columns].column;
        throw RosterError(name_, line, column,
                          std::to_string(count) + (count == 1 ? " field" : " fields") + " where the header has " +
                              std::to_string(columns));
      }
    }
  }

  const std::string& name() const { return name_; }
  // The rows after the header.
  std::size_t size() const { return rows_.size() - 1; }
  // Row `row` (from 0, after the header)'s field of the column; an empty field at the line's end
  // for an optional column that is not there.
  CsvField field(std::size_t row, std::string_view column) const {
    const CsvRow& line = rows_[row + 1];
    const std::size_t index = columns_.at(std::string(column));
    if (index == kUnseen) return {"", line.end_line, line.end_column};
    return line.fields[index];
  }
  [[noreturn]] void fail(const CsvField& at, const std::string& what) const {
    throw RosterError(name_, at.line, at.column, what);
  }
  // Whether a OneRoster row is marked as to be deleted (its status column, where there is one).
  bool deleted(std::size_t row) const {
    return columns_.contains("status") && equal_ignoring_ascii_case(field(row, "status").text, "tobedeleted");
  }

 private:
  void find_columns(const std::vector<std::string_view>& names, bool needed) {
    const CsvRow& header = rows_.front();
    for (std::string_view name : names) {
      std::size_t found = kUnseen;
      for (std::size_t at = 0; at < header.fields.size(); ++at) {
        if (!equal_ignoring_ascii_case(header.fields[at].text, name)) continue;
        if (found != kUnseen) fail(header.fields[at], "the column " + std::string(name) + " is named twice");
        found = at;
      }
      if (found == kUnseen && needed) {
        fail(header.fields.front(), "the column " + std::string(name) + " is missing: the header names it");
      }
      columns_[std::string(name)] = found;
    }
  }

  std::string name_;
  std::vector<CsvRow> rows_;
  std::map<std::string, std::size_t> columns_;
};

void check_manifest(const RosterFiles& files) {
  const RosterTable manifest(files, "manifest.csv", {"propertyName", "value"});
  for (std::size_t row = 0; row < manifest.size(); ++row) {
    if (manifest.field(row, "propertyName").text != "oneroster.version") continue;
    const CsvField version = manifest.field(row, "value");
    if (version.text != "1.1") manifest.fail(version, "OneRoster " + version.text + ": this reads OneRoster 1.1");
    return;
  }
  throw RosterError("manifest.csv", 1, 1, "no oneroster.version: this reads OneRoster 1.1");
}

}  // namespace

std::vector<RosterClass> roster_classes(RosterFormat format, const RosterFiles& files) {
  const bool oneroster = format == RosterFormat::oneroster;
  if (oneroster) check_manifest(files);
  const std::vector<std::string_view> more = oneroster ? std::vector<std::string_view>{"title", "status"}
                                                       : std::vector<std::string_view>{"title"};
  const RosterTable classes(files, "classes.csv", {"sourcedId"}, more);
  std::vector<RosterClass> listed;
  for (std::size_t row = 0; row < classes.size(); ++row) {
    if (classes.deleted(row)) continue;
    listed.push_back({classes.field(row, "sourcedId").text, classes.field(row, "title").text});
  }
  return listed;
}

std::vector<Pupil> read_roster_class(RosterFormat format, const RosterFiles& files, std::string_view class_id) {
  const bool oneroster = format == RosterFormat::oneroster;
  if (oneroster) check_manifest(files);
  const std::vector<std::string_view> status = oneroster ? std::vector<std::string_view>{"status"}
                                                         : std::vector<std::string_view>{};
  const RosterTable classes(files, "classes.csv", {"sourcedId"}, status);
  bool class_found = false;
  for (std::size_t row = 0; row < classes.size() && !class_found; ++row) {
    class_found = !classes.deleted(row) && classes.field(row, "sourcedId").text == class_id;
  }
  if (!class_found) throw RosterError("classes.csv", 1, 1, "no class has the sourcedId " + std::string(class_id));

  const RosterTable enrollments(files, "enrollments.csv", {"classSourcedId", "userSourcedId", "role"}, status);
  std::vector<CsvField> pupil_ids;  // in the order of their enrollments, each once
  std::set<std::string> enrolled;
  for (std::size_t row = 0; row < enrollments.size(); ++row) {
    if (enrollments.deleted(row) || enrollments.field(row, "classSourcedId").text != class_id) continue;
    if (!equal_ignoring_ascii_case(enrollments.field(row, "role").text, "student")) continue;
    const CsvField user = enrollments.field(row, "userSourcedId");
    if (user.text.empty()) enrollments.fail(user, "an enrollment needs the userSourcedId of its pupil");
    if (!enrolled.insert(user.text).second) continue;
    if (pupil_ids.size() == kMostPupils) {
      enrollments.fail(user, "more than " + std::to_string(kMostPupils) + " pupils in the class");
    }
    pupil_ids.push_back(user);
  }
  if (pupil_ids.empty()) {
    throw RosterError("enrollments.csv", 1, 1,
                      "no pupils (the role student) are enrolled in the class " + std::string(class_id));
  }

  const RosterTable users(files, "users.csv", {"sourcedId", "givenName", "familyName"}, status);
  std::map<std::string, std::size_t> row_of_user;
  for (std::size_t row = 0; row < users.size(); ++row) {
    const CsvField id = users.field(row, "sourcedId");
    if (users.deleted(row) || !enrolled.contains(id.text)) continue;
    if (!row_of_user.emplace(id.text, row).second) users.fail(id, "the sourcedId " + id.text + " is there twice");
  }
  std::vector<Pupil> pupils;
  std::map<std::string, std::size_t> line_of_name;  // by name_match_key
  for (const CsvField& id : pupil_ids) {
    const auto found = row_of_user.find(id.text);
    if (found == row_of_user.end()) enrollments.fail(id, "no user in users.csv has the sourcedId " + id.text);
    const CsvField given = users.field(found->second, "givenName");
    const CsvField family = users.field(found->second, "familyName");
    if (given.text.empty() && family.text.empty()) users.fail(given, "a pupil's givenName or familyName is needed");
    const CsvField& first = given.text.empty() ? family : given;
    CsvField name{given.text.empty() || family.text.empty() ? first.text : given.text + " " + family.text, first.line,
                  first.column};
    std::string kept;
    try {
      kept = kept_pupil_name(name);
    } catch (const ClassListError& error) {
      throw in_file(users.name(), error);
    }
    const auto [seen, added] = line_of_name.emplace(name_match_key(kept), name.line);
    if (!added) {
      users.fail(name, "\"" + kept + "\" is on line " + std::to_string(seen->second) +
                           " already: two pupils of a class need names apart (a class list's CSV can give them)");
    }
    pupils.push_back({kept, kRosterTier, false, ""});
  }
  return pupils;
}

}  // namespace sumforge
