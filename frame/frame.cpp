#include "frame/frame.h"

#include <algorithm>

#include "frame/rows.h"

namespace sumforge::frame {
namespace {

constexpr int kBorder = 1;
constexpr int kFieldColumn = 59;
constexpr int kFieldWidth = 8;
constexpr int kInputColumn = 60;
constexpr int kPromptColumn = 5;

constexpr std::string_view kOptionBar =
    "             1. Add     2. Subtract     3. Multiply     4. Divide               ";
constexpr std::string_view kWorking = " WORKING... ";
constexpr std::string_view kFormFeed = "\x0c";
constexpr std::string_view kElitePitch = "\x1bM";
constexpr std::string_view kPicaPitch = "\x1bP";

std::string padded(std::string_view text, std::size_t width) {
  std::string line(text);
  line.resize(std::max(width, line.size()), ' ');
  return line;
}

void show_status_line(Runtime& runtime, ColourRole role, std::string_view text) {
  runtime.screen_locate(23, 2, false);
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
  int column = 40 - static_cast<int>(text.size() / 2);
  runtime.printer_tab(std::max(column, 1));
  runtime.printer_write(line);
}

std::string sheet_line(std::string_view label, int sheet_number) {
  return std::string(label) + number_text(sheet_number);
}

}  // namespace

void set_colours(Runtime& runtime, ColourRole role) {
  switch (role) {
    case ColourRole::normal:
      return runtime.screen_colours(14, 1, kBorder);
    case ColourRole::title:
      return runtime.screen_colours(4, 7, kBorder);
    case ColourRole::option_bar:
      return runtime.screen_colours(0, 3);
    case ColourRole::highlight:
      return runtime.screen_colours(15, 4, kBorder);
    case ColourRole::box:
      return runtime.screen_colours(14, 4, kBorder);
    case ColourRole::working:
      return runtime.screen_colours(30, 4, kBorder);
    case ColourRole::worksheet_status:
      return runtime.screen_colours(30, 5, kBorder);
    case ColourRole::key_status:
      return runtime.screen_colours(31, 2, kBorder);
    case ColourRole::return_status:
      return runtime.screen_colours(14, 4, kBorder);
  }
}

std::string owner_heading(std::string_view owner_line) {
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
  runtime.screen_write(padded("      " + std::string(text), kScreenColumns));
  set_colours(runtime, ColourRole::normal);
}

int choose_operation(Runtime& runtime, const OperationLines& lines) {
  for (;;) {
    double value = text_value(runtime.key_poll());
    int operation = value >= 1 && value <= 4 && value == static_cast<int>(value) ? static_cast<int>(value) : 0;
    runtime.screen_locate(1, 1);
    if (operation != 0 && !lines[static_cast<std::size_t>(operation)].empty()) {
      show_operation_line(runtime, lines[static_cast<std::size_t>(operation)]);
    }
    set_colours(runtime, ColourRole::normal);
    if (operation != 0) return operation;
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

void show_work_box(Runtime& runtime, int width) {
  set_colours(runtime, ColourRole::box);
  for (int row = 12; row <= 16; ++row) {
    runtime.screen_locate(row, 20);
    runtime.screen_write(std::string(static_cast<std::size_t>(width), ' '));
  }
  set_colours(runtime, ColourRole::working);
  runtime.screen_locate(12, 34);
  runtime.screen_write(kWorking);
  set_colours(runtime, ColourRole::normal);
}

void print_set(Runtime& runtime, const SheetStyle& style, const PrintedSet& set) {
  const int count = set.problem_count;
  const std::string worksheet_heading = "MATH WORKSHEET" + set.operation_caption;
  const std::string key_heading = "ANSWER KEY" + set.operation_caption;
  const std::string continuation_sheet_line = sheet_line("SHEET # ", set.sheet_number);

  // Printer prompt.
  set_colours(runtime, ColourRole::box);
  runtime.pause_steps(style.printer_prompt_pause);
  runtime.screen_locate(12, 20);
  runtime.screen_write(std::string(static_cast<std::size_t>(style.prompt_bar_width), ' '));
  runtime.screen_locate(14, 23);
  runtime.screen_write(" Make sure your printer is on... ");
  runtime.screen_locate(15, 28);
  runtime.screen_write(" then press SPACE BAR ");
  while (runtime.key_poll() != " ") {
  }

  // Worksheet.
  show_status_line(runtime, ColourRole::worksheet_status,
                   "     Printing out worksheet...                                                 ");
  runtime.printer_write("");
  print_centred(runtime, set.owner_heading);
  print_centred(runtime, worksheet_heading);
  runtime.printer_write("");
  runtime.printer_write(style.date_line);
  runtime.printer_write("");
  runtime.printer_write(sheet_line("SHEET # ", set.sheet_number));
  print_blank_lines(runtime, style.blank_lines_after_sheet_line);
  if (style.elite_pitch) runtime.printer_write(kElitePitch);
  for (int first = 1; first <= count - 2; first += 3) {
    set.worksheet_row(first);
    if ((first + 2) % 12 == 0) {
      runtime.printer_write(kFormFeed);
      if (first + 3 <= count) {
        runtime.printer_write(worksheet_heading, LineEnd::zone);
        runtime.printer_write(continuation_sheet_line);
        runtime.printer_write("");
        runtime.printer_write(style.date_line);
        print_blank_lines(runtime, 5);
      }
    }
  }
  if (count % 12 != 0) runtime.printer_write(kFormFeed);
  runtime.pause_steps(count * style.worksheet_pause_per_problem);

  // Answer key.
  show_status_line(runtime, ColourRole::key_status,
                   "     Printing out answer key...                                                ");
  runtime.printer_write("");
  print_centred(runtime, key_heading);
  runtime.printer_write("");
  runtime.printer_write(sheet_line(style.key_sheet_label, set.sheet_number));
  runtime.printer_write("");
  for (int first = 1; first <= count - 2; first += 3) {
    set.key_row(first);
    if ((first + 2) % 48 == 0) {
      runtime.printer_write(kFormFeed);
      if (first + 3 <= count) {
        runtime.printer_write(key_heading, LineEnd::zone);
        runtime.printer_write(continuation_sheet_line);
        print_blank_lines(runtime, style.blank_lines_after_key_continuation);
      }
    }
  }
  runtime.pause_steps(count * style.key_pause_per_problem);

  // End of the run.
  for (int code = 0; code < style.pica_codes_before_return_line; ++code) runtime.printer_write(kPicaPitch);
  show_status_line(runtime, ColourRole::return_status,
                   "                          RETURNING TO MAIN MENU...                            ");
  for (int code = 0; code < style.pica_codes_after_return_line; ++code) runtime.printer_write(kPicaPitch);
  runtime.printer_write(kFormFeed);
}

void return_to_menu(Runtime& runtime) { runtime.chain_program("MENU"); }

std::string whole_text(int value) { return std::to_string(value); }

}  // namespace sumforge::frame
