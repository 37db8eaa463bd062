// The rows of a CSV file as a class list's is read (see read_class_list): RFC 4180, UTF-8, no
// control characters, every fault with its line and column. Roster files are read through it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge {

struct CsvField {
  std::string text;  // trimmed of the blanks around it
  std::size_t line = 1;
  std::size_t column = 1;  // where the text begins, in characters from 1
};

struct CsvRow {
  std::vector<CsvField> fields;
  std::size_t end_line = 1;  // where the row's line ends
  std::size_t end_column = 1;
};

// Every row but empty lines, in order. A ClassListError at the first fault, as read_class_list
// finds it (byte-order marks aside: the caller decides on those).
std::vector<CsvRow> read_csv_rows(std::string_view csv);

// The field's text as a pupil's name is kept (composed), or a ClassListError where it shows
// nothing, holds a control of bidirectional text, or is longer than kLongestPupilName.
std::string kept_pupil_name(const CsvField& name);

}  // namespace sumforge
