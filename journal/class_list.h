// Class lists: the pupils a teacher makes sheets for, each at a tier and a print size, read from a
// CSV file as a spreadsheet saves one.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge {

struct Pupil {
  std::string name;  // UTF-8 in NFC, unique in its class whatever its case (name_match_key)
  std::string tier;  // 1 to kLongestTier ASCII letters and digits, as written: "1", "core"
  bool large_print = false;
  std::string notes = {};

  bool operator==(const Pupil&) const = default;
};

struct ClassList {
  std::string name;
  std::vector<Pupil> pupils;  // in the file's order

  bool operator==(const ClassList&) const = default;
};

// The bounds of a class list, in characters (code points) and rows.
inline constexpr std::size_t kLongestPupilName = 64;
inline constexpr std::size_t kLongestTier = 32;
inline constexpr std::size_t kLongestNotes = 500;
inline constexpr std::size_t kLongestClassName = 40;
inline constexpr std::size_t kMostPupils = 1000;
// Far beyond the most pupils with the longest notes: a larger file is not a class list.
inline constexpr std::size_t kLargestClassFile = std::size_t{4} << 20;

// The first fault of a class list's file, where it is: what() is "line L, column C: WHAT". Columns
// count characters from 1, as an editor shows them.
class ClassListError : public std::runtime_error {
 public:
  ClassListError(std::size_t line, std::size_t column, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
        line_(line),
        column_(column) {}

  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::size_t line_;
  std::size_t column_;
};

// The pupils of a class list's file: CSV as RFC 4180 has it (commas, fields in double quotes where
// they hold commas or quotes, a quote in them doubled, lines ended by CRLF or LF), in UTF-8 without
// a byte-order mark. Its first line names the columns name, tier, print and notes, in any order and
// any case; every other line is one pupil, its fields trimmed of blanks around them. Empty lines
// are passed over. A print is "normal" or "large" (any case), or empty for normal. Refused, at
// the first fault, with a ClassListError: bytes that are not UTF-8, a byte-order mark, a control
// character anywhere, a quote inside a field that does not begin with one, an unclosed quote, an
// unknown, repeated or missing column, a line with more or fewer fields than the header, an empty
// or repeated name (in any case or composition), a name with a control of bidirectional text or of
// invisible characters alone, a tier that is not 1 to 32 letters and digits, a value past its
// bound, no pupils or more than kMostPupils. Names are kept composed (NFC).
std::vector<Pupil> read_class_list(std::string_view csv);

// Why `name` cannot name a class (1 to kLongestClassName characters of UTF-8, no control
// characters, no blanks around it, no dot first); empty when it can.
std::string class_name_problem(std::string_view name);

}  // namespace sumforge
