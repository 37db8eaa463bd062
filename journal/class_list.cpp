#include "journal/class_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "journal/csv_rows.h"
#include "journal/names.h"
#include "runtime/cp437.h"

namespace sumforge {
namespace {

// Where a character is in the file.
struct Place {
  // Columns count characters, not bytes: after "Zoë," the next column is 5, although those four
  // characters take five bytes.
  std::size_t line = 1;
  std::size_t column = 1;
};

struct Field {
  std::string text;
  Place place;  // where the field begins
};

struct Row {
  std::vector<Field> fields;
  // A row with too few fields has no field to blame, so its fault is reported here.
  Place end;  // where the line ends
};

bool is_control(char32_t character) {
  // The test is on code points, so U+0085 is caught although UTF-8 writes it as two bytes.
  return character < 0x20 || character == 0x7F || (character >= 0x80 && character <= 0x9F);
}

std::string code_point(char32_t character) {
  // "U+", at most eight hex digits and the ending null take 11 bytes, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

// The file's rows, character by character, as RFC 4180 has them.
class CsvReader {
 public:
  // Only a view is kept, so the bytes must outlive the reader.
  explicit CsvReader(std::string_view bytes) : bytes_(bytes) {}

  // The next row that is not an empty line; none at the end of the file.
  std::optional<Row> next_row() {
    while (at_ < bytes_.size()) {
      // Only a line with nothing on it is passed over; a line of blanks is a row with one field.
      if (peek_byte() == '\n' || starts_crlf()) {
        end_line();
        continue;
      }
      Row row;
      // A comma is followed by another field even at the line's end, so "a," gives two fields, the
      // second empty. A row therefore has at least one.
      for (;;) {
        row.fields.push_back(field());
        if (at_ == bytes_.size() || peek_byte() == '\n' || starts_crlf()) break;
        // field() stops with the comma already peeked, so next_at_ is just past it, as take()
        // needs.
        take();  // the comma
      }
      // Taken before end_line() moves the place on to the next line.
      row.end = place_;
      if (at_ < bytes_.size()) end_line();
      return row;
    }
    return std::nullopt;
  }

 private:
  // There is no bounds check here: callers first make sure that at_ is before the end.
  char peek_byte() const { return bytes_[at_]; }
  bool starts_crlf() const { return bytes_.substr(at_).starts_with("\r\n"); }

  // The character at the reading place, checked: UTF-8, no control character but the line ends
  // that `line_end_allowed` lets through.
  char32_t peek(bool line_end_allowed) {
    // Decoding moves a copy, so at_ stays on the character until take() is called.
    std::size_t after = at_;
    std::optional<char32_t> character = next_utf8(bytes_, after);
    if (!character) {
      char byte[8];
      // Without the cast to unsigned char, a negative char would widen to 0xFFFFFFEB where 0xEB is
      // meant.
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes_[at_])));
      throw ClassListError(place_.line, place_.column,
                           std::string("not UTF-8 (the byte ") + byte + "): save the file as UTF-8");
    }
    // A carriage return is a line end only before a newline; alone it is refused as a control
    // character.
    const bool line_end = *character == '\n' || (*character == '\r' && starts_crlf());
    if (is_control(*character) && !(line_end_allowed && line_end)) {
      throw ClassListError(place_.line, place_.column, "a control character (" + code_point(*character) + ")");
    }
    next_at_ = after;
    return *character;
  }

  // Moves past the character peek() read, keeping the place.
  void take() {
    if (bytes_[at_] == '\n') {
      ++place_.line;
      place_.column = 1;
    } else if (bytes_[at_] != '\r') {
      // One column for each character, however many bytes next_at_ jumps over.
      ++place_.column;
    }
    at_ = next_at_;
  }

  void end_line() {
    // Steps over one or two bytes without next_at_, so it needs no peek, but at_ must be on a
    // newline or a CRLF.
    if (bytes_[at_] == '\r') ++at_;
    ++at_;
    ++place_.line;
    place_.column = 1;
  }

  Field field() {
    // The place is taken before an opening quote, so a quote left open is reported where it began.
    Field field{{}, place_};
    // The quote must be the field's very first character: with a blank before it, the field is
    // read as unquoted and the quote is refused.
    if (at_ < bytes_.size() && peek(true) == '"') {
      take();
      quoted(field);
    } else {
      while (at_ < bytes_.size()) {
        const char32_t character = peek(true);
        // A '\r' that gets past peek() begins a CRLF, so it ends the field as a newline does.
        if (character == ',' || character == '\n' || character == '\r') break;
        if (character == '"') {
          throw ClassListError(place_.line, place_.column,
                               "a quote inside a field that does not begin with one: put the whole field in quotes, "
                               "its quotes doubled");
        }
        field.text.append(bytes_.substr(at_, next_at_ - at_));
        take();
      }
    }
    return field;
  }

  // The rest of a field in quotes, its opening quote read.
  void quoted(Field& field) {
    for (;;) {
      // Line ends in quotes are a field's text, and no pupil's value may hold one: most often the
      // quote was never closed.
      if (at_ == bytes_.size() || peek_byte() == '\n' || starts_crlf()) {
        throw ClassListError(field.place.line, field.place.column,
                             "this field's quote is not closed on its line (each pupil is one line)");
      }
      const char32_t character = peek(false);
      if (character == '"') {
        take();
        // A second quote right after the first stands for one quote in the text; otherwise the
        // first one closed the field. In "hi""" the first two of the last three give a quote and
        // the third closes.
        if (at_ < bytes_.size() && peek(true) == '"') {
          field.text += '"';
          take();
          continue;
        }
        if (at_ < bytes_.size() && peek_byte() != ',' && peek_byte() != '\n' && !starts_crlf()) {
          throw ClassListError(place_.line, place_.column, "after a field's closing quote, a comma or the line's end");
        }
        return;
      }
      field.text.append(bytes_.substr(at_, next_at_ - at_));
      take();
    }
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t next_at_ = 0;
  Place place_;
};

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    // A byte that does not decode counts as one character and is stepped over, so the loop comes
    // to an end.
    if (!next_utf8(text, at)) ++at;
  }
  return count;
}

// The field without the blanks around it, its place moved past those before it.
Field trimmed(Field field) {
  const std::size_t first = field.text.find_first_not_of(' ');
  // A field of blanks alone becomes empty but keeps its place, so a missing name is reported where
  // the field begins.
  if (first == std::string::npos) {
    field.text.clear();
    return field;
  }
  field.text = field.text.substr(first, field.text.find_last_not_of(' ') - first + 1);
  field.place.column += first;
  return field;
}

std::string lower_ascii(std::string text) {
  // Only A to Z change, so "SAM" and "sam" are one name while "ZOË" and "zoë" remain two.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// These values index both kColumnNames and the array read_header returns, so all three must keep
// the same order.
enum Column { name_column, tier_column, print_column, notes_column };
constexpr std::array<std::string_view, 4> kColumnNames = {"name", "tier", "print", "notes"};
constexpr std::string_view kHeaderNeeds = "the first line names the columns name, tier, print and notes";

// Where each column is in a row, from the header.
std::array<std::size_t, 4> read_header(const Row& header) {
  constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
  std::array<std::size_t, 4> index;
  index.fill(kUnseen);
  for (std::size_t at = 0; at < header.fields.size(); ++at) {
    const Field field = trimmed(header.fields[at]);
    const std::string name = lower_ascii(field.text);
    const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), name);
    if (known == kColumnNames.end()) {
      throw ClassListError(field.place.line, field.place.column,
                           "the column \"" + field.text + "\" is not one of name, tier, print and notes");
    }
    // A reference into the array, so the assignment at the loop's end records the column.
    std::size_t& seen = index[static_cast<std::size_t>(known - kColumnNames.begin())];
    if (seen != kUnseen)
      throw ClassListError(field.place.line, field.place.column, "the column " + name + " is named twice");
    seen = at;
  }
  for (std::size_t column = 0; column < index.size(); ++column) {
    if (index[column] == kUnseen) {
      throw ClassListError(
          header.fields.front().place.line, header.fields.front().place.column,
          "the column " + std::string(kColumnNames[column]) + " is missing: " + std::string(kHeaderNeeds));
    }
  }
  // For the header "Notes,NAME,Tier,print" this is {1, 2, 3, 0}.
  return index;
}

void check_length(const Field& field, std::string_view what, std::size_t longest) {
  if (characters(field.text) > longest) {
    throw ClassListError(field.place.line, field.place.column,
                         std::string(what) + " of at most " + std::to_string(longest) + " characters");
  }
}

// The pupil's name as it is kept: composed (NFC), so that each spelling of a name is one. Refused: a
// control of bidirectional text, which shows a name other than the one kept, and a name of
// characters that show nothing.
std::string pupil_name(const Field& name) {
  bool shown = false;
  std::size_t column = name.place.column;
  for (std::size_t at = 0; at < name.text.size(); ++column) {
    const char32_t character = *next_utf8(name.text, at);  // the reader let only UTF-8 through
    if (is_bidi_control(character)) {
      throw ClassListError(name.place.line, column,
                           "a control of bidirectional text (" + code_point(character) + ") in a name");
    }
    shown = shown || !is_invisible(character);
  }
  if (!shown) throw ClassListError(name.place.line, name.place.column, "a name is needed: this one shows nothing");
  return composed_name(name.text);
}

bool is_tier(std::string_view tier) {
  // all_of is true of an empty text, hence the separate test. Bytes can be counted here because a
  // tier that passes is all ASCII.
  return !tier.empty() && tier.size() <= kLongestTier && std::all_of(tier.begin(), tier.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

}  // namespace

std::vector<Pupil> read_class_list(std::string_view csv) {
  if (csv.starts_with("\xEF\xBB\xBF")) {
    throw ClassListError(1, 1, "a byte-order mark: save the file as UTF-8 without one (\"CSV UTF-8\" adds one)");
  }
  if (csv.starts_with("\xFF\xFE") || csv.starts_with("\xFE\xFF")) {
    throw ClassListError(1, 1, "a UTF-16 byte-order mark: save the file as UTF-8");
  }
  CsvReader reader(csv);
  std::optional<Row> header = reader.next_row();
  if (!header) throw ClassListError(1, 1, "the file is empty: " + std::string(kHeaderNeeds));
  const std::array<std::size_t, 4> index = read_header(*header);
  std::vector<Pupil> pupils;
  std::map<std::string, std::size_t> lines_by_name;  // by name_match_key
  Place after_header{header->end.line + 1, 1};
  while (std::optional<Row> row = reader.next_row()) {
    const std::size_t count = row->fields.size();
    const std::size_t line = row->fields.front().place.line;
    if (count != header->fields.size()) {
      const Place at = count < header->fields.size() ? row->end : row->fields[header->fields.size()].place;
      throw ClassListError(at.line, at.column,
                           std::to_string(count) + (count == 1 ? " field" : " fields") + " where the header has " +
                               std::to_string(header->fields.size()));
    }
    if (pupils.size() == kMostPupils) {
      throw ClassListError(line, 1, "more than " + std::to_string(kMostPupils) + " pupils");
    }
    const Field name = trimmed(row->fields[index[name_column]]);
    const Field tier = trimmed(row->fields[index[tier_column]]);
    const Field print = trimmed(row->fields[index[print_column]]);
    const Field notes = trimmed(row->fields[index[notes_column]]);
    if (name.text.empty()) throw ClassListError(name.place.line, name.place.column, "a name is needed");
    const std::string kept_name = pupil_name(name);
    check_length({kept_name, name.place}, "a name", kLongestPupilName);
    const auto [seen, added] = lines_by_name.emplace(name_match_key(kept_name), line);
    if (!added) {
      throw ClassListError(name.place.line, name.place.column,
                           "\"" + name.text + "\" is on line " + std::to_string(seen->second) + " already");
    }
    if (!is_tier(tier.text)) {
      throw ClassListError(
          tier.place.line, tier.place.column,
          (tier.text.empty() ? std::string("a tier is needed") : "the tier \"" + tier.text + "\" is not") + ": 1 to " +
              std::to_string(kLongestTier) + " letters and digits, as 1, 2, 3");
    }
    const std::string size = lower_ascii(print.text);
    if (!size.empty() && size != "normal" && size != "large") {
      throw ClassListError(print.place.line, print.place.column,
                           "the print \"" + print.text + "\" is not normal or large (empty is normal)");
    }
    check_length(notes, "notes", kLongestNotes);
    pupils.push_back({kept_name, tier.text, size == "large", notes.text});
    after_header = {row->end.line + 1, 1};
  }
  if (pupils.empty()) throw ClassListError(after_header.line, 1, "no pupils: the file has its header alone");
  return pupils;
}

std::string class_name_problem(std::string_view name) {
  std::string rule = "a class's name is 1 to " + std::to_string(kLongestClassName) +
                           " characters, with no blanks around them, as 4B or \"Year 3 Oak\"";
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return rule;
  // A browser takes a path of "." or ".." for the folder it names, and the page could not open it.
  if (name.front() == '.') return "a class's name does not start with a dot";
  std::size_t count = 0;
  for (std::size_t at = 0; at < name.size(); ++count) {
    std::optional<char32_t> character = next_utf8(name, at);
    if (!character) return "a class's name is UTF-8 text";
    if (is_control(*character)) return "a class's name has no control characters";
  }
  return count > kLongestClassName ? rule : "";
}

}  // namespace sumforge

namespace sumforge {

std::vector<CsvRow> read_csv_rows(std::string_view csv) {
  CsvReader reader(csv);
  std::vector<CsvRow> rows;
  while (std::optional<Row> row = reader.next_row()) {
    CsvRow kept{{}, row->end.line, row->end.column};
    for (const Field& field : row->fields) {
      const Field text = trimmed(field);
      kept.fields.push_back({text.text, text.place.line, text.place.column});
    }
    rows.push_back(std::move(kept));
  }
  return rows;
}

std::string kept_pupil_name(const CsvField& name) {
  const Field field{name.text, {name.line, name.column}};
  std::string kept = pupil_name(field);
  check_length({kept, field.place}, "a name", kLongestPupilName);
  return kept;
}

}  // namespace sumforge
