/*
 * Draws a class's scores as a PDF, one small line chart per pupil, eight to a page under the
 * title. progress_charts_pdf() first works out the span of weeks all charts share, then places
 * each chart's box in a grid of two columns and four rows and has draw_chart() fill it. cairo
 * sends the PDF bytes through a callback into a string, which is complete only once the surface is
 * finished. show_text() uses the colour set last, so callers choose it before each call.
 */
#include "printout/progress_chart.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "runtime/calendar_day.h"
#include "runtime/cp437.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr double kMargin = 40;
constexpr double kTitleBand = 36;
constexpr double kGap = 18;
constexpr int kColumns = 2;
constexpr int kRows = 4;
// Within a chart: the name's line above the plot, the percentages left of it, the weeks under it.
constexpr double kNameBand = 30;
constexpr double kScaleWidth = 34;
constexpr double kWeekBand = 16;
constexpr int kMostWeekLabels = 8;
constexpr char kFont[] = "DejaVu Sans";

struct Release {
  // One overload for each cairo type lets a single deleter serve both kinds of Owned pointer.
  void operator()(cairo_t* context) const { cairo_destroy(context); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

struct Box {
  double x, y, width, height;
};

// The ISO number runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 3 - 1 = 2 days
// and a Monday stays where it is.
sys_days monday_of(sys_days day) { return day - days(std::chrono::weekday(day).iso_encoding() - 1); }

std::string week_label(sys_days monday) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::chrono::year_month_day date(monday);
  return std::to_string(static_cast<unsigned>(date.day())) + " " + kMonths[static_cast<unsigned>(date.month()) - 1];
}

enum class Align { left, centre, right };

// One line of text with its top at `y`, cut with an ellipsis to fit `width` when one is given.
// cairo's own text: a chart needs no more, and the page and every command start stay without a
// text-layout library.
void show_text(cairo_t* context, std::string text, double size, bool bold, double x, double y, Align align,
               std::optional<double> width = std::nullopt) {
  cairo_select_font_face(context, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(context, size);
  auto advance = [context](const std::string& shown) {
    cairo_text_extents_t extents{};
    cairo_text_extents(context, shown.c_str(), &extents);
    return extents.x_advance;
  };
  if (width && advance(text) > *width) {
    // Cutting only at these places keeps a character's bytes together. Places are taken off the
    // end until the text before the last one fits with the ellipsis; when nothing fits, the
    // ellipsis stands alone.
    std::vector<std::size_t> starts;  // of each character
    for (std::size_t at = 0; at < text.size();) {
      starts.push_back(at);
      // Where no character can be decoded, one byte is stepped over so that the loop reaches the
      // end.
      if (!next_utf8(text, at)) ++at;
    }
    while (!starts.empty() && advance(text.substr(0, starts.back()) + "\u2026") > *width) starts.pop_back();
    text = text.substr(0, starts.empty() ? 0 : starts.back()) + "\u2026";
  }
  cairo_font_extents_t font{};
  cairo_font_extents(context, &font);
  const double shown = advance(text);
  const double left = align == Align::left ? x : align == Align::centre ? x - shown / 2 : x - shown;
  // cairo places text by its baseline, so the font's ascent is added to turn the top `y` into one.
  cairo_move_to(context, left, y + font.ascent);
  cairo_show_text(context, text.c_str());
}

// The weeks every chart shows, so that the class's charts line up: from the Monday of the first
// score's week, `weeks` of them, to the end of the last score's.
struct Weeks {
  sys_days first;
  int weeks = 1;
};

std::vector<std::pair<sys_days, double>> points_of(const PupilChart& pupil) {
  std::vector<std::pair<sys_days, double>> points;
  for (const ChartPoint& point : pupil.points) {
    const std::optional<sys_days> day = calendar_day(point.day);
    // Also guards the division below against zero. weeks_of() reads every pupil's points, so a bad
    // score is thrown before the first chart is drawn.
    if (!day || point.problems <= 0) throw RuntimeFault("progress chart: a score without a date or problems");
    // 8 right of 10 gives 0.8; 12 of 10 is held at 1.0, which keeps the dot inside the plot.
    points.emplace_back(*day, std::clamp(static_cast<double>(point.correct) / point.problems, 0.0, 1.0));
  }
  // The line is drawn in this order, so it never runs back in time. Scores of the same day go from
  // low to high at one place.
  std::sort(points.begin(), points.end());
  return points;
}

Weeks weeks_of(const ProgressCharts& charts) {
  std::optional<sys_days> first;
  std::optional<sys_days> last;
  for (const PupilChart& pupil : charts.pupils) {
    for (const auto& point : points_of(pupil)) {
      if (!first || point.first < *first) first = point.first;
      if (!last || point.first > *last) last = point.first;
    }
  }
  // With no score at all the default stands: one week from day zero of the clock. draw_chart()
  // knows it by that day and leaves out the labels; it was a Thursday, so no real Monday can equal
  // it.
  if (!first) return {};
  // Scores on Wednesday the 3rd and Tuesday the 16th have the Mondays 1st and 15th: 14 / 7 + 1 = 3
  // weeks, both end weeks included.
  return {monday_of(*first), static_cast<int>((monday_of(*last) - monday_of(*first)).count() / 7) + 1};
}

void draw_chart(cairo_t* context, const PupilChart& pupil, const Weeks& span, const Box& box) {
  show_text(context, pupil.name, 11, true, box.x, box.y, Align::left, box.width);
  cairo_set_source_rgb(context, 0.35, 0.35, 0.35);
  if (!pupil.detail.empty()) show_text(context, pupil.detail, 8, false, box.x, box.y + 15, Align::left, box.width);
  const Box plot{box.x + kScaleWidth, box.y + kNameBand, box.width - kScaleWidth - 8,
                 box.height - kNameBand - kWeekBand};

  // Up the side: a light line each quarter, labelled each half.
  cairo_set_line_width(context, 0.5);
  for (int quarter = 0; quarter <= 4; ++quarter) {
    // y grows down the page, so the fraction is taken from 1: quarter 0 lies on the bottom line
    // and quarter 4 at the top.
    const double y = plot.y + plot.height * (1 - quarter / 4.0);
    cairo_set_source_rgb(context, 0.82, 0.82, 0.82);
    cairo_move_to(context, plot.x, y);
    cairo_line_to(context, plot.x + plot.width, y);
    cairo_stroke(context);
    if (quarter % 2 == 0) {
      cairo_set_source_rgb(context, 0.35, 0.35, 0.35);
      show_text(context, std::to_string(quarter * 25) + " %", 7, false, plot.x - 4, y - 4.5, Align::right);
    }
  }

  const std::vector<std::pair<sys_days, double>> points = points_of(pupil);
  const sys_days first = span.first;
  const int weeks = span.weeks;

  // Along the bottom: each week between light lines, labelled by its Monday.
  const double week_width = plot.width / weeks;
  // Rounded up so that there are never more than eight labels: 8 weeks label each one, 9 give (9 +
  // 7) / 8 = 2, every second week, and 20 give every third.
  const int label_every = (weeks + kMostWeekLabels - 1) / kMostWeekLabels;
  // Runs one past the last week to draw the closing line at the right edge, which gets no label.
  for (int week = 0; week <= weeks; ++week) {
    const double x = plot.x + week * week_width;
    cairo_set_source_rgb(context, 0.82, 0.82, 0.82);
    cairo_move_to(context, x, plot.y);
    cairo_line_to(context, x, plot.y + plot.height);
    cairo_stroke(context);
    if (week < weeks && span.first != sys_days() && week % label_every == 0) {
      cairo_set_source_rgb(context, 0.35, 0.35, 0.35);
      show_text(context, week_label(first + days(7 * week)), 7, false, x + 2, plot.y + plot.height + 3, Align::left);
    }
  }
  cairo_set_source_rgb(context, 0, 0, 0);
  cairo_set_line_width(context, 1);
  cairo_move_to(context, plot.x, plot.y);
  cairo_line_to(context, plot.x, plot.y + plot.height);
  cairo_line_to(context, plot.x + plot.width, plot.y + plot.height);
  cairo_stroke(context);

  if (points.empty()) {
    cairo_set_source_rgb(context, 0.35, 0.35, 0.35);
    show_text(context, "no scores yet", 9, false, plot.x + plot.width / 2, plot.y + plot.height / 2 - 6, Align::centre);
    return;
  }
  auto place = [&](const std::pair<sys_days, double>& point) {
    // Half a day puts the dot in the middle of its day: a Monday lies at 0.5 / 7 of its week and a
    // Sunday at 6.5 / 7, so neither sits on a week line.
    const double day = static_cast<double>((point.first - first).count()) + 0.5;
    return std::pair{plot.x + day / 7.0 * week_width, plot.y + plot.height * (1 - point.second)};
  };
  cairo_set_source_rgb(context, 0.1, 0.3, 0.7);
  cairo_set_line_width(context, 1.5);
  cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
  for (std::size_t index = 0; index < points.size(); ++index) {
    const auto [x, y] = place(points[index]);
    if (index == 0) {
      cairo_move_to(context, x, y);
    } else {
      cairo_line_to(context, x, y);
    }
  }
  // Stroking also clears the path, so the dots below start from an empty one. With a single score
  // the path is a lone move that leaves no mark, and the dot alone shows it.
  cairo_stroke(context);
  for (const auto& point : points) {
    const auto [x, y] = place(point);
    // Without a new sub-path cairo would join each circle to the one before with a straight line,
    // and the fill would take that in.
    cairo_new_sub_path(context);
    cairo_arc(context, x, y, 2.5, 0, 2 * std::numbers::pi);
  }
  cairo_fill(context);
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string progress_charts_pdf(const ProgressCharts& charts, Paper paper) {
  const SheetLayout sheet = sheet_layout(paper);
  // Declared before `surface` and so destroyed after it: the surface may still write into this
  // string when it is released, also when an exception leaves the function early.
  std::string pdf;
  Owned<cairo_surface_t> surface(
      cairo_pdf_surface_create_for_stream(append_to_string, &pdf, sheet.width, sheet.height));
  set_pdf_document_info(surface.get(), {charts.title});
  Owned<cairo_t> context(cairo_create(surface.get()));
  // On a sheet 612 by 792 points a cell is (612 - 80 - 18) / 2 = 257 wide and (792 - 80 - 36 - 54)
  // / 4 = 155.5 high.
  const double cell_width = (sheet.width - 2 * kMargin - (kColumns - 1) * kGap) / kColumns;
  const double cell_height = (sheet.height - 2 * kMargin - kTitleBand - (kRows - 1) * kGap) / kRows;
  constexpr std::size_t kPerPage = std::size_t{kColumns} * kRows;
  const Weeks span = weeks_of(charts);
  // Rounded up, so 8 pupils take one page and 9 take two. An empty class still gets a page with
  // the title.
  const std::size_t pages = std::max<std::size_t>(1, (charts.pupils.size() + kPerPage - 1) / kPerPage);
  for (std::size_t page = 0; page < pages; ++page) {
    cairo_set_source_rgb(context.get(), 0, 0, 0);
    show_text(context.get(), charts.title, 14, true, kMargin, kMargin, Align::left, sheet.width - 2 * kMargin);
    for (std::size_t slot = 0; slot < kPerPage; ++slot) {
      const std::size_t index = page * kPerPage + slot;
      if (index >= charts.pupils.size()) break;
      const std::size_t row = slot / kColumns;
      const std::size_t column = slot % kColumns;
      const Box box{kMargin + static_cast<double>(column) * (cell_width + kGap),
                    kMargin + kTitleBand + static_cast<double>(row) * (cell_height + kGap), cell_width, cell_height};
      // draw_chart() leaves its last colour, blue or grey, in the context; without this the next
      // pupil's name would be drawn in it.
      cairo_set_source_rgb(context.get(), 0, 0, 0);
      draw_chart(context.get(), charts.pupils[index], span, box);
    }
    cairo_show_page(context.get());
  }
  // The context goes first, as it holds a reference to the surface. Finishing then writes the rest
  // of the PDF, so `pdf` must not be read before it.
  context.reset();
  cairo_surface_finish(surface.get());
  // A surface keeps its first error, so this one check after the end covers failures during
  // earlier pages as well.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw RuntimeFault(std::string("progress chart: ") + cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return pdf;
}

}  // namespace sumforge
