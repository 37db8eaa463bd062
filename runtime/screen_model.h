// The 80x25 colour text screen as plain data: the single source of truth for what the user sees.
// The real terminal and the tests only ever read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Text-mode colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white,
// 8-15 their bright forms.
struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t foreground = 7;   // 0-15
  std::uint8_t background = 0;   // 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// How a write ends: stay after the text, move to the next print zone, or end the line.
enum class LineEnd { stay, zone, line };

// Print zones are 14 columns wide. Returns the zone column a zone move from `column` goes to, or
// 0 when the move ends the line instead (from column 57 on).
int next_zone_column(int column);

class ScreenModel {
 public:
  ScreenModel();

  // Blanks in the current colours; cursor to row 1, column 1.
  void clear();
  // Foreground 0-31 (16-31 blink), background 0-7, border 0-15; returns false when out of range.
  bool set_colours(int foreground, int background, std::optional<int> border);
  // Row 1-25, column 1-80; returns false when out of range.
  bool locate(int row, int column, std::optional<bool> cursor_visible);
  void write(std::string_view text, LineEnd end);
  // Blanks forward to `column` of the current line; a column left of the cursor ends the line
  // first. Returns false when the column is outside 1-80.
  bool tab(int column);
  void end_line();
  // Removes the character left of the cursor, as line editing does.
  void erase_left();

  const Cell& cell(int row, int column) const;
  // The row's characters, 80 bytes of code page 437.
  std::string row_text(int row) const;
  int cursor_row() const { return row_; }
  // 81 after a character was written in column 80 and the line is not yet ended.
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int border() const { return border_; }
  Cell current_colours() const { return pen_; }
  // Counts every change, so that a terminal repaints only when something changed.
  std::uint64_t version() const { return version_; }

 private:
  Cell& at(int row, int column);
  void put(std::uint8_t character);
  void new_line();
  void scroll_up();

  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  Cell pen_{' ', 7, 0, false};
  int border_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = true;
  std::uint64_t version_ = 0;
};

}  // namespace sumforge
