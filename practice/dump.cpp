#include "practice/dump.h"

#include <cstdio>

#include "practice/kinds/kinds.h"

namespace sumforge::practice {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; UTF-8 passes as it is.
std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The control test below compares as unsigned char: where char is signed, UTF-8 bytes are
    // negative and would otherwise count as below 0x20.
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

}  // namespace

std::string dump_json(const std::vector<DrawnSheet>& sheets) {
  std::string json = "[";
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    if (s > 0) json += ",\n ";
    json += "{\"sheet\": " + std::to_string(sheets[s].sheet_number);
    if (!sheets[s].code.empty()) json += ", \"code\": " + json_string(sheets[s].code);
    if (!sheets[s].pupil.empty()) json += ", \"pupil\": " + json_string(sheets[s].pupil);
    json += ", \"problems\": [";
    bool first = true;
    for (std::size_t section = 0; section < sheets[s].sections.size(); ++section) {
      for (const Problem& problem : sheets[s].sections[section].problems) {
        if (!first) json += ", ";
        first = false;
        if (const ProblemKind* kind = problem.kind.empty() ? nullptr : problem_kind_named(problem.kind)) {
          json += "{\"section\": " + std::to_string(section + 1) + ", \"kind\": " + json_string(problem.kind);
          for (const auto& [name, value] : kind->dump_fields(problem)) json += ", " + json_string(name) + ": " + value;
          json += ", \"text\": " + json_string(problem.text) + ", \"answer\": " + json_string(problem.answer_text) + "}";
          continue;
        }
        json += "{\"section\": " + std::to_string(section + 1) +
                ", \"operation\": " + json_string(frame::operation_name(problem.operation)) + ", \"operands\": [" +
                json_string(decimal_text(problem.first)) + ", " + json_string(decimal_text(problem.second)) +
                "], \"answer\": " + json_string(decimal_text(problem.answer)) +
                ", \"remainder\": " + (problem.remainder ? json_string(decimal_text(*problem.remainder)) : "null") + "}";
      }
    }
    json += "]}";
  }
  return json + "]\n";
}

}  // namespace sumforge::practice
