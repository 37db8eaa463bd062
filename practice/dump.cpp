#include "practice/dump.h"

#include <charconv>
#include <cstdio>

namespace sumforge::practice {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; UTF-8 passes as it is.
std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// A length in points, as short as reads back to the same double.
std::string points(double value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string boxes_json(const std::vector<AnswerBox>& boxes) {
  std::string json = "[";
  for (std::size_t index = 0; index < boxes.size(); ++index) {
    const AnswerBox& box = boxes[index];
    if (index > 0) json += ", ";
    json += "{\"page\": " + std::to_string(box.page) + ", \"x\": " + points(box.x) + ", \"y\": " + points(box.y) +
            ", \"w\": " + points(box.w) + ", \"h\": " + points(box.h) + "}";
  }
  return json + "]";
}

std::string sheets_json(const std::vector<DrawnSheet>& sheets, const std::vector<SheetBoxes>* boxes) {
  std::string json = "[";
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    if (s > 0) json += ",\n ";
    json += "{\"sheet\": " + std::to_string(sheets[s].sheet_number);
    if (!sheets[s].code.empty()) json += ", \"code\": " + json_string(sheets[s].code);
    if (!sheets[s].pupil.empty()) json += ", \"pupil\": " + json_string(sheets[s].pupil);
    json += ", \"problems\": [";
    std::size_t number = 0;  // the problem's, in the sheet's order
    for (std::size_t section = 0; section < sheets[s].sections.size(); ++section) {
      for (const Problem& problem : sheets[s].sections[section].problems) {
        if (number > 0) json += ", ";
        json += "{\"section\": " + std::to_string(section + 1) +
                ", \"operation\": " + json_string(frame::operation_name(problem.operation)) + ", \"operands\": [" +
                json_string(decimal_text(problem.first)) + ", " + json_string(decimal_text(problem.second)) +
                "], \"answer\": " + json_string(decimal_text(problem.answer)) +
                ", \"remainder\": " + (problem.remainder ? json_string(decimal_text(*problem.remainder)) : "null");
        if (boxes != nullptr) json += ", \"boxes\": " + boxes_json(boxes->at(s).at(number));
        json += "}";
        ++number;
      }
    }
    json += "]}";
  }
  return json + "]\n";
}

}  // namespace

std::string dump_json(const std::vector<DrawnSheet>& sheets) { return sheets_json(sheets, nullptr); }

std::string dump_json(const std::vector<DrawnSheet>& sheets, const std::vector<SheetBoxes>& boxes) {
  return sheets_json(sheets, &boxes);
}

}  // namespace sumforge::practice
