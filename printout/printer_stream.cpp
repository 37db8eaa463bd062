#include "printout/printer_stream.h"

#include <array>
#include <utility>

namespace sumforge {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kBlank = 32;

// The head moves in 1/60 inch, a whole number of which makes a column at either pitch, so that
// positions add up without rounding.
constexpr int kUnitsPerInch = 60;
constexpr double kPointsPerInch = 72.0;
constexpr int kLineUnits = 8 * kUnitsPerInch;

// 60 / 10 = 6 units at pica and 60 / 12 = 5 at elite, so the 480 units of a line hold 80 or 96
// columns.
int column_units(Pitch pitch) { return pitch == Pitch::pica ? kUnitsPerInch / 10 : kUnitsPerInch / 12; }

double units_to_points(int units) { return units * kPointsPerInch / kUnitsPerInch; }

}  // namespace

double column_width(Pitch pitch) { return units_to_points(column_units(pitch)); }

void PrinterStreamParser::feed(std::string_view bytes) {
  for (char byte : bytes) {
    if (!too_large_.empty()) return;
    take(static_cast<unsigned char>(byte));
  }
}

std::vector<Page> PrinterStreamParser::take_ejected_pages() { return std::exchange(model_.pages, {}); }

PageModel PrinterStreamParser::finish() {
  if (!page_.runs.empty()) model_.pages.push_back(std::move(page_));
  PageModel model = std::move(model_);
  *this = PrinterStreamParser{};
  return model;
}

void PrinterStreamParser::take(unsigned char byte) {
  if (after_escape_) {
    after_escape_ = false;
    if (byte == 'M' || byte == 'P') {
      end_run();
      pitch_ = byte == 'M' ? Pitch::elite : Pitch::pica;
    }
    return;
  }
  switch (byte) {
    case kEscape:
      after_escape_ = true;
      break;
    case kCarriageReturn:
      end_run();
      head_ = 0;
      break;
    case kLineFeed:
      // Reset here and not in line_feed(), which print() also calls to wrap: a wrapped line goes
      // on counting towards kLineLimit.
      line_characters_ = 0;
      line_feed();
      break;
    case kFormFeed:
      line_characters_ = 0;
      start_next_page();
      head_ = 0;
      break;
    default:
      if (byte >= kBlank) print(byte);
      break;
  }
}

void PrinterStreamParser::print(unsigned char byte) {
  if (line_characters_ == kLineLimit) return;
  ++line_characters_;
  int width = column_units(pitch_);
  if (head_ + width > kLineUnits) {
    head_ = 0;
    line_feed();
  }
  if (line_ == kLinesPerPage) start_next_page();
  if (byte == kBlank) {
    // Blanks are only counted until more ink follows, so "A  B" is one run and "A  " ends as "A".
    if (in_run_) ++blanks_after_run_;
  } else if (in_run_) {
    auto& text = page_.runs.back().text;
    text.append(static_cast<std::size_t>(blanks_after_run_), ' ');
    text += static_cast<char>(byte);
    characters_ += static_cast<std::size_t>(blanks_after_run_) + 1;
    blanks_after_run_ = 0;
  } else {
    page_.runs.push_back({line_, units_to_points(head_), pitch_, std::string(1, static_cast<char>(byte))});
    in_run_ = true;
    ++characters_;
    ++runs_;
  }
  if (characters_ > kCharacterLimit) too_large_ = "more than " + std::to_string(kCharacterLimit) + " characters";
  if (runs_ > kRunLimit) too_large_ = "more than " + std::to_string(kRunLimit) + " runs of text";
  head_ += width;
}

void PrinterStreamParser::line_feed() {
  end_run();
  if (line_ == kLinesPerPage) start_next_page();
  ++line_;
}

void PrinterStreamParser::start_next_page() {
  end_run();
  model_.pages.push_back(std::move(page_));
  page_ = Page{};
  line_ = 0;
  if (++pages_ > kPageLimit) too_large_ = "more than " + std::to_string(kPageLimit) + " pages";
}

void PrinterStreamParser::end_run() {
  in_run_ = false;
  blanks_after_run_ = 0;
}

PageModel parse_printer_stream(std::string_view bytes) {
  PrinterStreamParser parser;
  parser.feed(bytes);
  return parser.finish();
}

std::optional<PageModel> read_printer_stream(std::istream& in, std::string& too_large) {
  PrinterStreamParser parser;
  std::array<char, 65536> buffer;
  while (in) {
    // The last read usually falls short and fails the stream, yet gcount() still tells how many
    // bytes came, so they are fed before the loop tests `in` again.
    in.read(buffer.data(), buffer.size());
    parser.feed(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    if (!parser.too_large().empty()) {
      too_large = parser.too_large();
      return std::nullopt;
    }
  }
  if (!in.eof()) return std::nullopt;
  return parser.finish();
}

}  // namespace sumforge
