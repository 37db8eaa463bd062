// The worksheet frame shared by the three worksheet programs: start-up and owner heading, the
// screen, operation choice, parameter questions, work box, printer prompt, the printed sheet frame
// and the printing run. What a program changes in it comes in as data (SheetStyle, the operation
// lines, the questions) or as its own row printers, built from the shared row shapes of rows.h.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace sumforge::frame {

enum class ColourRole {
  normal,            // 14 on 1: clearing, prompts
  title,             // 4 on 7: the screen title
  option_bar,        // 0 on 3: leaves the border as it is
  highlight,         // 15 on 4: the operation line, input fields
  box,               // 14 on 4: the work box and printer prompt
  working,           // blinking 14 on 4: " WORKING... "
  worksheet_status,  // blinking 14 on 5
  key_status,        // blinking 15 on 2
  return_status,     // 14 on 4
};
void set_colours(Runtime& runtime, ColourRole role);

// The owner line (read_owner_line) from its 9th character on.
std::string owner_heading(std::string_view owner_line);

// Clears the screen in the normal colours; with a screen title, draws it on row 1 and the option
// bar on row 2.
void show_first_screen(Runtime& runtime, std::string_view screen_title);

// Row 1 in the highlight colours: 6 blanks, the text, blanks to 80 columns.
void show_operation_line(Runtime& runtime, std::string_view text);

// Polls the keyboard until "1" to "4" is pressed and returns it. At every pass the cursor goes to
// row 1, column 1 and the line for the value read, when there is one (index 1-4; empty: none), is
// shown.
using OperationLines = std::array<std::string_view, 5>;
int choose_operation(Runtime& runtime, const OperationLines& lines);

// A parameter question: its prompt at column 5 of `row`, an 8-blank input field at columns 59-66
// and the value read at column 60 behind the input prompt.
struct Question {
  int row;
  std::string prompt;
  std::string_view input_prompt;  // "# = " or "N = "
  InputKind kind = InputKind::integer;
};

// What becomes of a value read: accepted, read again at once, read again after the field is
// cleared, or asked again from the prompt on (after `wipe_column`, when not 0, has been blanked
// with 8 blanks in the normal colours). ask returns the accepted value, in the normal colours.
struct Verdict {
  enum Action { accept, read_again, clear_field, ask_again } action;
  int wipe_column = 0;
};
double ask(Runtime& runtime, const Question& question, const std::function<Verdict(double)>& judge);

// The work box (rows 12-16 from column 20, `width` blanks) with " WORKING... ".
void show_work_box(Runtime& runtime, int width);

// What a program changes in the printing run.
struct SheetStyle {
  std::string_view date_line;
  int blank_lines_after_sheet_line = 5;           // on the first worksheet page
  std::string_view key_sheet_label = "SHEET # ";  // on the first answer-key page
  int blank_lines_after_key_continuation = 2;
  long worksheet_pause_per_problem = 1000;
  long key_pause_per_problem = 200;
  long printer_prompt_pause = 0;  // steps before the prompt replaces " WORKING... "
  int prompt_bar_width = 38;
  bool elite_pitch = false;  // rows at 12 characters per inch (division)
  int pica_codes_before_return_line = 0;
  int pica_codes_after_return_line = 1;
};

// One printed set: the worksheet pages, then the answer-key pages.
struct PrintedSet {
  std::string owner_heading;
  std::string operation_caption;
  int sheet_number = 0;
  int problem_count = 0;
  // Print row i (problems i, i + 1, i + 2) with the empty lines that follow it.
  std::function<void(int)> worksheet_row;
  std::function<void(int)> key_row;
};

// The printer prompt and its wait for the space bar, then the whole printing run, ending with the
// return status line, the printer reset and the last form feed.
void print_set(Runtime& runtime, const SheetStyle& style, const PrintedSet& set);

// Ends the run: starts the main menu.
[[noreturn]] void return_to_menu(Runtime& runtime);

// The text of a whole number without a leading blank, as prompts and problem numbers show it.
std::string whole_text(int value);

}  // namespace sumforge::frame
