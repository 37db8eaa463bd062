/*
 * Turns a school's name into the line of CDE.DAT and tells what of it will not print.
 * plain_owner_name swaps typographic characters for plain ones, and the two notes judge the
 * heading that results. owner_file_text checks nothing, so owner_name_problem must have returned
 * empty for the name first.
 */
#include "command/owner_file.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/cp437.h"
#include "runtime/item_reader.h"

namespace sumforge {

namespace {

constexpr std::size_t kCodeLength = 8;
constexpr char kEndOfDosText = 26;

}  // namespace

std::string site_code(std::string_view name) {
  std::string code;
  for (char character : name) {
    auto byte = static_cast<unsigned char>(character);
    // The test for ASCII skips the bytes of accented letters: "École" gives COLE0000. The unsigned
    // byte matters, as isalnum is undefined for negative values.
    if (byte < 128 && std::isalnum(byte) && code.size() < kCodeLength) code += static_cast<char>(std::toupper(byte));
  }
  code.resize(kCodeLength, '0');
  return code;
}

std::string owner_name_problem(std::string_view name) {
  if (name.find_first_not_of(' ') == std::string_view::npos) return "a name is needed";
  if (name.find(',') != std::string_view::npos) return "a comma would end the name there";
  if (name.find_first_of("\r\n") != std::string_view::npos) return "a line break would end the name there";
  if (name.find(kEndOfDosText) != std::string_view::npos) return "a Ctrl-Z would end the file there";
  // Code and name are read back as one item, so the code's eight bytes come off the limit.
  if (name.size() > ItemReader::kItemLimit - kCodeLength) {
    return "longer than " + std::to_string(ItemReader::kItemLimit - kCodeLength) + " bytes";
  }
  return "";
}

std::string owner_file_text(std::string_view name) { return site_code(name) + std::string(name) + "\r\n"; }

std::string plain_owner_name(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kPlainForms[] = {
      {"\u2010", "-"},  {"\u2011", "-"},  {"\u2012", "-"},    {"\u2013", "-"},  {"\u2014", "-"},
      {"\u2212", "-"},  {"\u2018", "'"},  {"\u2019", "'"},    {"\u201A", "'"},  {"\u2032", "'"},
      {"\u201C", "\""}, {"\u201D", "\""}, {"\u201E", "\""},   {"\u2033", "\""}, {"\u2026", "..."},
      {"\u00A0", " "},  {"\u202F", " "},  {"\u2009", " "},
  };
  std::string plain;
  for (std::size_t at = 0; at < name.size();) {
    bool replaced = false;
    for (const auto& [character, form] : kPlainForms) {
      // Matching whole UTF-8 sequences and stepping over their full length leaves no stray
      // trailing bytes. Other characters are copied unchanged, byte by byte.
      if (name.substr(at).starts_with(character)) {
        plain += form;
        at += character.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) plain += name[at++];
  }
  return plain;
}

std::string missing_characters_note(std::string_view heading) {
  // Each UTF-8 character on its own: the ones that come out as "?" without being one.
  std::string missing;
  for (std::size_t at = 0; at < heading.size();) {
    std::size_t length = 1;
    while (at + length < heading.size() && (static_cast<unsigned char>(heading[at + length]) & 0xC0) == 0x80) ++length;
    const std::string_view character = heading.substr(at, length);
    // A "?" typed in the heading is no loss, and a character already noted is not listed twice.
    if (character != "?" && text_to_cp437(character) == "?" && missing.find(character) == std::string::npos) {
      missing += character;
    }
    at += length;
  }
  if (missing.empty()) return {};
  return "Not in code page 437, so printed as \"?\": " + missing;
}

std::string cut_note(std::string_view heading, std::size_t room, std::string_view where) {
  // Measured in code page 437, where a character takes one byte; in UTF-8 an "É" would count as
  // two.
  const std::string shown = text_to_cp437(heading);
  if (shown.size() <= room) return {};
  // Quotes up to 12 characters before the cut: a room of 72 shows those from offset 60 to 71.
  const std::size_t tail = std::min<std::size_t>(room, 12);
  return std::string(where) + " cut it after " + std::to_string(room) + " characters, at \"..." +
         cp437_to_utf8(shown.substr(room - tail, tail)) + "\"";
}

}  // namespace sumforge
