/*
 * Draws the dialogue screens and prints a set of problems through the Runtime's screen and printer
 * calls. Choosing and asking loop until the input is usable and hand back a value; print_set then
 * runs the prompt, the worksheet pages, the answer key and the closing codes in that order. What
 * differs between programs comes in as SheetStyle and SheetRows, while paging is shared by
 * worksheet and key. Colours are state held by the runtime, so a drawing step sets its role and,
 * as a rule, puts the normal one back.
 */
#include "frame/frame.h"

#include <algorithm>

#include "frame/rows.h"

namespace sumforge::frame {
namespace {

// The answer field covers columns 59 to 66. Input starts one column in, so "# = " takes 60 to 63
// and leaves three highlighted columns for what is typed.
constexpr int kFieldColumn = 59;
constexpr int kFieldWidth = 8;
constexpr int kInputColumn = 60;
constexpr int kPromptColumn = 5;
constexpr int kWorkingColumn = 34;
constexpr int kPrinterOnRow = 14;
constexpr int kPrinterOnColumn = 23;
constexpr int kSpaceBarRow = 15;
constexpr int kSpaceBarColumn = 28;
constexpr int kBlankLinesAfterContinuedWorksheetHeader = 5;

constexpr std::string_view kOptionBar =
    "             1. Add     2. Subtract     3. Multiply     4. Divide               ";
constexpr std::string_view kWorking = " WORKING... ";
constexpr std::string_view kFormFeed = "\x0c";
constexpr std::string_view kElitePitch = "\x1bM";
constexpr std::string_view kPicaPitch = "\x1bP";
constexpr std::string_view kSheetLabel = "SHEET # ";

std::string padded(std::string_view text, std::size_t width) {
  std::string line(text);
  line.resize(std::max(width, line.size()), ' ');
  return line;
}

void show_status_line(Runtime& runtime, ColourRole role, std::string_view text) {
  runtime.screen_locate(kStatusRow, 2, false);
  set_colours(runtime, role);
  runtime.screen_write(text);
  set_colours(runtime, ColourRole::normal);
}

// The printed forms of the owner heading and the sheet headings: centred on the 80-column line.
// A heading that cannot be centred starts at column 1 and is cut at column 80; control bytes print
// as blanks, so that CDE.DAT cannot send printer commands.
void print_centred(Runtime& runtime, std::string_view text) {
  std::string line(text.substr(0, kScreenColumns));
  for (char& character : line) {
    auto byte = static_cast<unsigned char>(character);
    if (byte < 32 || byte == 127) character = ' ';
  }
  // The column follows from the uncut length: "MATH WORKSHEET", 14 characters, starts at 40 - 7 =
  // 33, while 80 characters or more give 0 or less and are moved to column 1.
  int column = 40 - static_cast<int>(text.size() / 2);
  runtime.printer_tab(std::max(column, 1));
  runtime.printer_write(line);
}

std::string sheet_line(std::string_view label, int sheet_number) {
  return std::string(label) + number_text(sheet_number);
}

// Rows of three problems, `per_page` problems a page: a full page ends with a form feed, and a page
// that follows it starts with the heading at the first zone and the sheet line at the next, then
// what `continued_page` adds.
void print_paged_rows(Runtime& runtime, const SheetRows& set, int per_page, const std::function<void(int)>& row,
                      std::string_view heading, const std::function<void()>& continued_page) {
  // With 6 to a page and 12 problems, rows start at 1, 4, 7 and 10. Those ending at 6 and 12 are
  // followed by a form feed, but only the first of the two by a new heading, since nothing remains
  // after 12.
  for (int first = 1; first <= set.problem_count - 2; first += kProblemsPerRow) {
    row(first);
    const int last = first + kProblemsPerRow - 1;
    if (last % per_page != 0) continue;
    runtime.printer_write(kFormFeed);
    if (last < set.problem_count) {
      runtime.printer_write(heading, LineEnd::zone);
      runtime.printer_write(sheet_line(kSheetLabel, set.sheet_number));
      continued_page();
    }
  }
}

}  // namespace

std::string owner_heading(std::string_view owner_line) {
  // The first 8 characters are dropped: a line of 10 gives its last 2, and one of 8 or fewer gives
  // an empty heading.
  return owner_line.size() > 8 ? std::string(owner_line.substr(8)) : std::string();
}

void show_first_screen(Runtime& runtime, std::string_view screen_title) {
  set_colours(runtime, ColourRole::normal);
  runtime.screen_clear();
  if (screen_title.empty()) return;
  set_colours(runtime, ColourRole::title);
  runtime.screen_locate(1, 1);
  runtime.screen_write(screen_title);
  set_colours(runtime, ColourRole::normal);
  set_colours(runtime, ColourRole::option_bar);
  runtime.screen_locate(2, 1);
  runtime.screen_write(kOptionBar);
  set_colours(runtime, ColourRole::normal);
}

void show_operation_line(Runtime& runtime, std::string_view text) {
  runtime.screen_locate(1, 1);
  set_colours(runtime, ColourRole::highlight);
  // Filled to the full screen width, so that it covers the title show_first_screen put on the same
  // row.
  runtime.screen_write(padded("      " + std::string(text), kScreenColumns));
  set_colours(runtime, ColourRole::normal);
}

std::string_view text_for(const OperationTexts& lines, Operation operation) {
  // The enumerator's value is the index, so the texts must stand in the order of Operation.
  return lines[static_cast<std::size_t>(operation)];
}

// Polls until a key names an operation. The whole-number test keeps the cast from turning a
// fraction into a valid number. An operation with an empty text is returned all the same, only
// without its highlighted line.
Operation choose_operation(Runtime& runtime, const OperationTexts& lines) {
  for (;;) {
    const double value = text_value(runtime.key_poll());
    const std::optional<Operation> operation =
        value == static_cast<int>(value) ? numbered_operation(static_cast<int>(value)) : std::nullopt;
    runtime.screen_locate(1, 1);
    if (operation && !text_for(lines, *operation).empty()) show_operation_line(runtime, text_for(lines, *operation));
    set_colours(runtime, ColourRole::normal);
    if (operation) return *operation;
  }
}

double ask(Runtime& runtime, const Question& question, const std::function<Verdict(double)>& judge) {
  auto show_question = [&] {
    set_colours(runtime, ColourRole::normal);
    runtime.screen_locate(question.row, kPromptColumn);
    runtime.screen_write(question.prompt);
    set_colours(runtime, ColourRole::highlight);
    runtime.screen_locate(question.row, kFieldColumn);
    runtime.screen_write(std::string(kFieldWidth, ' '));
  };
  show_question();
  for (;;) {
    runtime.screen_locate(question.row, kInputColumn);
    double value = runtime.line_input(question.input_prompt, question.kind).number;
    Verdict verdict = judge(value);
    // read_again reads once more at the same place without clearing anything; clear_field blanks
    // the field first; ask_again also rewrites the prompt, after wiping 8 columns from
    // wipe_column, where 0 means no wipe.
    switch (verdict.action) {
      case Verdict::accept:
        set_colours(runtime, ColourRole::normal);
        return value;
      case Verdict::read_again:
        break;
      case Verdict::clear_field:
        runtime.screen_locate(question.row, kFieldColumn);
        runtime.screen_write(std::string(kFieldWidth, ' '));
        break;
      case Verdict::ask_again:
        set_colours(runtime, ColourRole::normal);
        if (verdict.wipe_column != 0) {
          runtime.screen_locate(question.row, verdict.wipe_column);
          runtime.screen_write(std::string(kFieldWidth, ' '));
        }
        show_question();
        break;
    }
  }
}

Verdict judge(double value, bool accepted, Verdict refusal) {
  if (accepted) return {Verdict::accept};
  // Zero is read again whatever the refusal, so a refusal of ask_again does not apply to it.
  if (value == 0) return {Verdict::read_again};
  return refusal;
}

void show_work_box(Runtime& runtime, int width) {
  set_colours(runtime, ColourRole::box);
  for (int row = kWorkBoxTop; row <= kWorkBoxBottom; ++row) {
    runtime.screen_locate(row, kWorkBoxColumn);
    runtime.screen_write(std::string(static_cast<std::size_t>(width), ' '));
  }
  set_colours(runtime, ColourRole::working);
  runtime.screen_locate(kWorkBoxTop, kWorkingColumn);
  runtime.screen_write(kWorking);
  set_colours(runtime, ColourRole::normal);
}

void show_printer_prompt(Runtime& runtime, const SheetStyle& style) {
  set_colours(runtime, ColourRole::box);
  runtime.pause_steps(style.printer_prompt_pause);
  // Blanking the top row of the box removes the WORKING notice left by show_work_box; both use the
  // style's width, so the row is covered exactly.
  runtime.screen_locate(kWorkBoxTop, kWorkBoxColumn);
  runtime.screen_write(std::string(static_cast<std::size_t>(style.work_box_width), ' '));
  runtime.screen_locate(kPrinterOnRow, kPrinterOnColumn);
  runtime.screen_write(" Make sure your printer is on... ");
  runtime.screen_locate(kSpaceBarRow, kSpaceBarColumn);
  runtime.screen_write(" then press SPACE BAR ");
  while (runtime.key_poll() != " ") {
  }
}

void print_worksheet_pages(Runtime& runtime, const SheetStyle& style, const SheetRows& set) {
  const std::string heading = "MATH WORKSHEET" + set.operation_caption;
  show_status_line(runtime, ColourRole::worksheet_status,
                   "     Printing out worksheet...                                                 ");
  runtime.printer_write("");
  print_centred(runtime, set.owner_heading);
  print_centred(runtime, heading);
  runtime.printer_write("");
  runtime.printer_write(style.date_line);
  runtime.printer_write("");
  runtime.printer_write(sheet_line(kSheetLabel, set.sheet_number));
  print_blank_lines(runtime, style.blank_lines_after_sheet_line);
  // The pitch changes only after the first page's headings, so those keep the pitch the printer
  // already had, while the headings of continued pages follow the change. The pica codes are left
  // to end_printing_run.
  if (style.elite_pitch) runtime.printer_write(kElitePitch);
  print_paged_rows(runtime, set, kProblemsPerWorksheetPage, set.worksheet_row, heading, [&] {
    runtime.printer_write("");
    runtime.printer_write(style.date_line);
    print_blank_lines(runtime, kBlankLinesAfterContinuedWorksheetHeader);
  });
  // A full last page has had its form feed from print_paged_rows; only a part-filled one needs it
  // here, so that the answer key starts on a new page.
  if (set.problem_count % kProblemsPerWorksheetPage != 0) runtime.printer_write(kFormFeed);
  runtime.pause_steps(set.problem_count * style.worksheet_pause_per_problem);
}

void print_key_pages(Runtime& runtime, const SheetStyle& style, const SheetRows& set) {
  const std::string heading = "ANSWER KEY" + set.operation_caption;
  show_status_line(runtime, ColourRole::key_status,
                   "     Printing out answer key...                                                ");
  runtime.printer_write("");
  print_centred(runtime, heading);
  runtime.printer_write("");
  runtime.printer_write(sheet_line(style.key_sheet_label, set.sheet_number));
  runtime.printer_write("");
  // A part-filled last key page is left open here; the form feed in end_printing_run ejects it.
  print_paged_rows(runtime, set, kProblemsPerKeyPage, set.key_row, heading,
                   [&] { print_blank_lines(runtime, style.blank_lines_after_key_continuation); });
  runtime.pause_steps(set.problem_count * style.key_pause_per_problem);
}

void end_printing_run(Runtime& runtime, const SheetStyle& style) {
  // Pica codes may go out before and after the status line, each group as long as the style says;
  // a count of 0 sends none.
  for (int code = 0; code < style.pica_codes_before_return_line; ++code) runtime.printer_write(kPicaPitch);
  show_status_line(runtime, ColourRole::return_status,
                   "                          RETURNING TO MAIN MENU...                            ");
  for (int code = 0; code < style.pica_codes_after_return_line; ++code) runtime.printer_write(kPicaPitch);
  runtime.printer_write(kFormFeed);
}

void print_set(Runtime& runtime, const SheetStyle& style, const SheetRows& set) {
  show_printer_prompt(runtime, style);
  print_worksheet_pages(runtime, style, set);
  // The mark has to fall between the two parts, since its place in the output is recorded as the
  // start of the key.
  runtime.mark_answer_key();
  print_key_pages(runtime, style, set);
  end_printing_run(runtime, style);
}

Next return_to_menu(Runtime& runtime) { return runtime.chain_program("MENU"); }

std::string whole_text(int value) { return std::to_string(value); }

}  // namespace sumforge::frame
