#include "title/title.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "runtime/screen_colours.h"

namespace sumforge::title {
namespace {

using colour::kBlack;
using colour::kBlue;
using colour::kBorder;
using colour::kBrightWhite;
using colour::kRed;
using colour::kWhite;
using colour::kYellow;

constexpr std::string_view kProductTitle = "SUMFORGE 2.1";
constexpr std::string_view kCreditLine = "Programmed by the Sumforge Development Team";
constexpr std::string_view kPanelBlankLine = "                                                    ";
// The publisher's name, and what the suite makes where an address would stand: the suite has no
// address to give, and a made-up one would show on every school's title screen.
constexpr std::array<std::string_view, 3> kPublisherLines = {
    "            Sumforge Classroom Software             ",
    "               Arithmetic worksheets                ",
    "               and their answer keys                ",
};
constexpr std::string_view kPrompt = "Press RETURN to continue";

// The frame's sides stand six columns outside the credit line and meet the ends of its
// horizontal lines only because the credit line is exactly this wide.
static_assert(kCreditLine.size() == 43);
static_assert(kPanelBlankLine.size() == 52);
static_assert(std::all_of(kPublisherLines.begin(), kPublisherLines.end(),
                          [](std::string_view line) { return line.size() == kPanelBlankLine.size(); }));

constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kVertical = '\xBA';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';

constexpr int kPanelFirstRow = 2;
constexpr int kFrameTopRow = 11;
constexpr int kFrameBottomRow = 19;
constexpr int kTitleRow = 13;
constexpr int kCreditRow = 15;
constexpr int kOwnerRow = 17;
constexpr int kPromptRow = 21;
constexpr int kPromptColumn = 28;

constexpr int centred_column(std::size_t length) { return 40 - static_cast<int>(length / 2); }

// Rows 2 to 7: red on white, with a black shadow bar above and one black cell right of each
// inner row.
void draw_publisher_panel(Runtime& runtime) {
  const int panel_column = centred_column(kPanelBlankLine.size());
  runtime.screen_colours(kRed, kBlack, kBorder);
  runtime.screen_locate(kPanelFirstRow, panel_column + 1);
  runtime.screen_write(kPanelBlankLine);
  runtime.screen_colours(kRed, kWhite, kBorder);
  const std::array<std::string_view, 4> shadowed_lines = {kPanelBlankLine, kPublisherLines[0], kPublisherLines[1],
                                                          kPublisherLines[2]};
  int row = kPanelFirstRow + 1;
  for (std::string_view line : shadowed_lines) {
    runtime.screen_locate(row++, centred_column(line.size()));
    runtime.screen_write(line, LineEnd::stay);
    runtime.screen_colours(kRed, kBlack, kBorder);
    runtime.screen_write(" ");
    runtime.screen_colours(kRed, kWhite, kBorder);
  }
  runtime.screen_locate(row, panel_column);
  runtime.screen_write(kPanelBlankLine);
}

void draw_title_frame(Runtime& runtime) {
  const int credit_column = centred_column(kCreditLine.size());
  const int left = credit_column - 6;
  const int right = credit_column + 48;
  const std::string rule(kCreditLine.size() + 10, kHorizontal);
  runtime.screen_locate(kFrameTopRow, left);
  runtime.screen_write(kTopLeft + rule + kTopRight);
  for (int row = kFrameTopRow + 1; row < kFrameBottomRow; ++row) {
    runtime.screen_locate(row, left);
    runtime.screen_write(std::string(1, kVertical), LineEnd::stay);
    runtime.screen_locate(row, right);
    runtime.screen_write(std::string(1, kVertical));
  }
  runtime.screen_locate(kFrameBottomRow, left);
  runtime.screen_write(kBottomLeft + rule + kBottomRight);
}

// An owner line too long to centre starts in column 1 and is cut at column 80, so that it cannot
// wrap onto the frame's row below.
void write_owner_line(Runtime& runtime, std::string_view owner_line) {
  runtime.screen_locate(kOwnerRow, std::max(1, centred_column(owner_line.size())));
  runtime.screen_write(owner_line.substr(0, kScreenColumns));
}

}  // namespace

Next run_title(Runtime& runtime) {
  runtime.screen_colours(kBrightWhite, kBlue, kBorder);
  const std::string owner_line = read_owner_line(runtime);
  runtime.screen_clear();
  draw_publisher_panel(runtime);
  runtime.screen_colours(kYellow, kBlue, kBorder);
  draw_title_frame(runtime);
  runtime.screen_locate(kTitleRow, centred_column(kProductTitle.size()));
  runtime.screen_write(kProductTitle);
  runtime.screen_locate(kCreditRow, centred_column(kCreditLine.size()));
  runtime.screen_write(kCreditLine);
  write_owner_line(runtime, owner_line);
  runtime.screen_locate(kPromptRow, kPromptColumn, false);
  runtime.screen_write(kPrompt, LineEnd::stay);
  // A line typed before RETURN is ignored and a new one is read on the next row.
  while (!runtime.line_input("", InputKind::text).text.empty()) {
  }
  return runtime.chain_program("MENU");
}

}  // namespace sumforge::title
