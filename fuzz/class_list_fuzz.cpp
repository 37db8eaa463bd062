// Any file as a class list: it is read whole or refused at a place inside it, and what is read
// keeps every rule and reads back the same when written out again, every field quoted.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "journal/class_list.h"
#include "journal/names.h"
#include "runtime/cp437.h"

namespace {

using sumforge::fuzz::check;

// A quote inside the value is doubled, so that it does not end the field: a"b becomes "a""b".
std::string quoted(const std::string& value) {
  std::string field = "\"";
  for (char c : value) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

bool has_bidi_control(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::optional<char32_t> character = sumforge::next_utf8(text, at);
    if (character && sumforge::is_bidi_control(*character)) return true;
  }
  return false;
}

// Refuses malformed UTF-8 and control characters, tabs and line ends included; empty text passes.
// The loop has no step of its own and relies on next_utf8 to move `at` forward.
bool clean_text(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::optional<char32_t> character = sumforge::next_utf8(text, at);
    if (!character || *character < 0x20 || (*character >= 0x7F && *character <= 0x9F)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<sumforge::Pupil> pupils;
  try {
    pupils = sumforge::read_class_list(bytes);
  } catch (const sumforge::ClassListError& error) {
    const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    check(error.line() >= 1 && error.line() <= lines + 1, "a refusal's line is in the file");
    check(error.column() >= 1 && error.column() <= size + 1, "a refusal's column is in its line");
    return 0;
  }
  check(!pupils.empty() && pupils.size() <= sumforge::kMostPupils, "a class has 1 to the most pupils");
  std::set<std::string> names;
  std::string written = "name,tier,print,notes\r\n";
  for (const sumforge::Pupil& pupil : pupils) {
    check(!pupil.name.empty() && clean_text(pupil.name) && clean_text(pupil.notes), "values are clean UTF-8");
    check(pupil.name.front() != ' ' && pupil.name.back() != ' ', "names are trimmed");
    check(!pupil.tier.empty() && pupil.tier.size() <= sumforge::kLongestTier &&
              std::all_of(pupil.tier.begin(), pupil.tier.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }),
          "a tier is letters and digits");
    check(sumforge::composed_name(pupil.name) == pupil.name, "names are composed");
    check(!has_bidi_control(pupil.name), "no name holds a bidirectional control");
    check(names.insert(sumforge::name_match_key(pupil.name)).second, "no name twice, in any case or composition");
    written += quoted(pupil.name) + "," + quoted(pupil.tier) + "," + (pupil.large_print ? "large" : "normal") + "," +
               quoted(pupil.notes) + "\r\n";
  }
  check(sumforge::read_class_list(written) == pupils, "a class list written out reads back the same");
  return 0;
}
