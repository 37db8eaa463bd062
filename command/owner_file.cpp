#include "command/owner_file.h"

#include <cctype>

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
  if (name.size() > ItemReader::kItemLimit - kCodeLength) {
    return "longer than " + std::to_string(ItemReader::kItemLimit - kCodeLength) + " bytes";
  }
  return "";
}

std::string owner_file_text(std::string_view name) { return site_code(name) + std::string(name) + "\r\n"; }

}  // namespace sumforge
