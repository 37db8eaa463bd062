// The worksheet frame's pieces shared by the three worksheet programs: start-up and owner heading,
// the screen, operation choice, parameter questions, work box, printer prompt, and the printing
// run in its steps. What a program changes in them comes in as data (SheetStyle, the operation
// lines, the questions) and as rows (SheetRows).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "frame/worksheet.h"
#include "runtime/runtime.h"
#include "runtime/screen_colours.h"

namespace sumforge::frame {

// Screen places.
inline constexpr int kStatusRow = 23;
inline constexpr int kWorkBoxTop = 12;
inline constexpr int kWorkBoxBottom = 16;
inline constexpr int kWorkBoxColumn = 20;

// Page sizes, in problems; rows hold three problems each.
inline constexpr int kProblemsPerRow = 3;
inline constexpr int kProblemsPerWorksheetPage = 12;
inline constexpr int kProblemsPerKeyPage = 48;

// The owner line (read_owner_line) from its 9th character on.
std::string owner_heading(std::string_view owner_line);

// Clears the screen in the normal colours; with a screen title, draws it on row 1 and the option
// bar on row 2.
void show_first_screen(Runtime& runtime, std::string_view screen_title);

// Row 1 in the highlight colours: 6 blanks, the text, blanks to 80 columns.
void show_operation_line(Runtime& runtime, std::string_view text);

// One text for each operation, add to divide: the line an operation shows once chosen (an empty
// one shows none), or its caption on the printed sheets.
using OperationTexts = std::array<std::string_view, 4>;
std::string_view text_for(const OperationTexts& lines, Operation operation);

// Polls the keyboard until "1" to "4" (add to divide) is pressed and returns it. At every pass
// the cursor goes to row 1, column 1 and the line for the operation read, when there is one, is
// shown.
Operation choose_operation(Runtime& runtime, const OperationTexts& lines);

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

// The verdict on a value: accepted, else read again at once for 0, else `refusal`.
Verdict judge(double value, bool accepted, Verdict refusal);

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
  long pause_before_drawing = 0;  // steps after the work box is shown
  long printer_prompt_pause = 0;  // steps before the prompt replaces " WORKING... "
  int work_box_width = 38;        // also the bar the printer prompt clears
  bool elite_pitch = false;       // rows at 12 characters per inch (division)
  int pica_codes_before_return_line = 0;
  int pica_codes_after_return_line = 1;
};

// The rows of one set as the printing run prints them: the worksheet pages, then the answer-key pages.
struct SheetRows {
  std::string owner_heading;
  std::string operation_caption;
  int sheet_number = 0;
  int problem_count = 0;
  // Print row i (problems i, i + 1, i + 2) with the empty lines that follow it.
  std::function<void(int)> worksheet_row;
  std::function<void(int)> key_row;
};

// The printing run's steps, in order.
// The printer prompt in the work box, then the wait for the space bar; other keys are dropped.
void show_printer_prompt(Runtime& runtime, const SheetStyle& style);
void print_worksheet_pages(Runtime& runtime, const SheetStyle& style, const SheetRows& set);
void print_key_pages(Runtime& runtime, const SheetStyle& style, const SheetRows& set);
// The return status line, the printer reset and the last form feed.
void end_printing_run(Runtime& runtime, const SheetStyle& style);

// All four steps.
void print_set(Runtime& runtime, const SheetStyle& style, const SheetRows& set);

// What a run returns at its end: the main menu.
Next return_to_menu(Runtime& runtime);

// The text of a whole number without a leading blank, as prompts and problem numbers show it.
std::string whole_text(int value);

}  // namespace sumforge::frame
