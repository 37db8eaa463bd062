#include "journal/sheet_code.h"

#include <sodium.h>
#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <stdexcept>

#include "journal/journal.h"

namespace sumforge {

std::string random_sheet_code() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::string code;
  for (std::size_t index = 0; index < kSheetCodeLength; ++index) {
    code += kSheetCodeSymbols[randombytes_uniform(static_cast<std::uint32_t>(kSheetCodeSymbols.size()))];
  }
  return code;
}

std::optional<std::string> sheet_code_of(std::string_view text) {
  if (text.size() != kSheetCodeLength) return std::nullopt;
  std::string code;
  for (char symbol : text) {
    const char capital = (symbol >= 'a' && symbol <= 'z') ? static_cast<char>(symbol - 'a' + 'A') : symbol;
    if (kSheetCodeSymbols.find(capital) == std::string_view::npos) return std::nullopt;
    code += capital;
  }
  return code;
}

std::vector<std::string> Journal::draw_sheet_codes(std::size_t count) {
  return in_transaction(database_, [&] {
    std::vector<std::string> codes;
    for (std::size_t index = 0; index < count; ++index) codes.push_back(draw_sheet_code(std::nullopt));
    return codes;
  });
}

std::string Journal::draw_sheet_code(std::optional<std::int64_t> id) {
  SqliteStatement insert(database_,
                         "INSERT INTO sheet_code (code, set_id, drawn_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
  // One draw in 887 million meets a given code: a journal of a million sheets redraws one code in
  // some 900.
  for (;;) {
    const std::string code = random_sheet_code();
    insert.bind_text(1, code).bind(3, static_cast<std::int64_t>(std::time(nullptr)));
    if (id) insert.bind(2, *id);
    insert.step();
    if (sqlite3_changes(database_.handle()) > 0) return code;
    insert.reset();
  }
}

void Journal::keep_sheet_code(std::int64_t id, const std::string& code) {
  if (code.empty()) {
    draw_sheet_code(id);
    return;
  }
  if (!sheet_code_of(code) || *sheet_code_of(code) != code) database_.fail("no sheet code: " + code);
  // Drawn for this sheet beforehand, or drawn where no journal kept it.
  SqliteStatement keep(database_,
                       "INSERT INTO sheet_code (code, set_id, drawn_at) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (code) DO UPDATE SET set_id = excluded.set_id WHERE sheet_code.set_id IS NULL");
  keep.bind_text(1, code).bind(2, id).bind(3, static_cast<std::int64_t>(std::time(nullptr)));
  keep.step();
  if (sqlite3_changes(database_.handle()) == 0) database_.fail("sheet code " + code + " is another set's");
}

void Journal::code_every_set() {
  SqliteStatement uncoded(database_,
                          "SELECT id FROM printed_set WHERE id NOT IN (SELECT set_id FROM sheet_code "
                          "WHERE set_id IS NOT NULL) ORDER BY id");
  std::vector<std::int64_t> ids;
  while (uncoded.step()) ids.push_back(uncoded.integer(0));
  for (std::int64_t id : ids) draw_sheet_code(id);
}

}  // namespace sumforge
