/*
 * Keeps the screen as a flat array of cells with a pen, a cursor and a change counter. Text goes
 * through put one character at a time, which writes in the pen's colours and moves the cursor.
 * Line ends, zone moves, tabs and wraps all come down to put and new_line, and new_line scrolls
 * when the cursor is on the bottom row. set_colours, locate and tab check their ranges first and
 * return false with nothing changed.
 */
#include "runtime/screen_model.h"

#include <algorithm>

namespace sumforge {

int next_zone_column(int column) {
  // A column already on a zone start goes on to the following zone: 15 gives 29, not 15.
  for (int zone : {15, 29, 43, 57}) {
    if (column < zone) return zone;
  }
  return 0;
}

ScreenModel::ScreenModel() { cells_.fill(pen_); }

Cell& ScreenModel::at(int row, int column) {
  // Rows and columns count from 1 and are not checked here; row 25, column 80 gives 24 * 80 + 79 =
  // 1999, the last cell.
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

const Cell& ScreenModel::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(cell(row, column).character);
  }
  return text;
}

void ScreenModel::clear() {
  Cell blank = pen_;
  blank.character = ' ';
  cells_.fill(blank);
  row_ = 1;
  column_ = 1;
  ++version_;
}

bool ScreenModel::set_colours(int foreground, int background, std::optional<int> border) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 7) return false;
  if (border && (*border < 0 || *border > 15)) return false;
  pen_.foreground = static_cast<std::uint8_t>(foreground % 16);
  pen_.blink = foreground >= 16;
  pen_.background = static_cast<std::uint8_t>(background);
  // A new pen alone repaints no cell, so only a different border counts as a change.
  if (border && *border != border_) {
    border_ = *border;
    ++version_;
  }
  return true;
}

bool ScreenModel::locate(int row, int column, std::optional<bool> cursor_visible) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return false;
  if (row != row_ || column != column_ || (cursor_visible && *cursor_visible != cursor_visible_)) {
    ++version_;
  }
  row_ = row;
  column_ = column;
  if (cursor_visible) cursor_visible_ = *cursor_visible;
  return true;
}

void ScreenModel::scroll_up() {
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  Cell blank = pen_;
  blank.character = ' ';
  std::fill(cells_.end() - kScreenColumns, cells_.end(), blank);
}

void ScreenModel::new_line() {
  column_ = 1;
  if (row_ == kScreenRows) {
    scroll_up();
  } else {
    ++row_;
  }
  ++version_;
}

void ScreenModel::put(std::uint8_t character) {
  // A character after column 80 wraps to the next line; the wrap is only taken when the next
  // character comes, so that ending a full line moves down one row, not two.
  if (column_ > kScreenColumns) new_line();
  Cell& target = at(row_, column_);
  Cell written = pen_;
  written.character = character;
  target = written;
  ++column_;
  ++version_;
}

void ScreenModel::end_line() { new_line(); }

void ScreenModel::write(std::string_view text, LineEnd end) {
  for (char character : text) put(static_cast<std::uint8_t>(character));
  switch (end) {
    case LineEnd::stay:
      break;
    case LineEnd::line:
      new_line();
      break;
    case LineEnd::zone: {
      // After 80 characters from column 1 the cursor is at 81, so the pending wrap and the zone
      // move together take a single line end.
      int zone = next_zone_column(column_);
      if (zone == 0) {
        new_line();
      } else {
        while (column_ < zone) put(' ');
      }
      break;
    }
  }
}

bool ScreenModel::tab(int column) {
  if (column < 1 || column > kScreenColumns) return false;
  if (column < column_) new_line();
  while (column_ < column) put(' ');
  return true;
}

void ScreenModel::erase_left() {
  if (column_ <= 1) return;
  // From 81, where a wrap is pending, this steps back to 80 and blanks the last cell of the same
  // row.
  --column_;
  Cell blank = pen_;
  at(row_, column_) = blank;
  ++version_;
}

}  // namespace sumforge
