#include "service/marking_review.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace sumforge {
namespace {

constexpr double kWidth = 612, kHeight = 792, kMargin = 54;
constexpr double kRow = 64;           // points a problem takes
constexpr double kCropHeight = 40;    // a box's picture, in points

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct PngReader {
  std::string_view bytes;
};

cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->bytes.size() < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(reader->bytes.data(), length, data);
  reader->bytes.remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

void text(cairo_t* context, double x, double y, double size, const std::string& words) {
  cairo_set_font_size(context, size);
  cairo_move_to(context, x, y);
  cairo_show_text(context, words.c_str());
}

std::string pupil_of(const MarkingProposal& proposal, const std::string& code) {
  for (const SheetSummary& sheet : proposal.sheets) {
    if (sheet.code == code && sheet.pupil) return sheet.pupil->pupil + ", " + sheet.pupil->class_name;
  }
  return "";
}

// The crop at (x, y), kCropHeight high and framed; returns its width.
double draw_crop(cairo_t* context, const std::string& png, double x, double y) {
  PngReader reader{png};
  cairo_surface_t* picture = cairo_image_surface_create_from_png_stream(read_png, &reader);
  double width = kCropHeight * 0.75;
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_height(picture) > 0) {
    const double scale = kCropHeight / cairo_image_surface_get_height(picture);
    width = cairo_image_surface_get_width(picture) * scale;
    cairo_save(context);
    cairo_translate(context, x, y);
    cairo_scale(context, scale, scale);
    cairo_set_source_surface(context, picture, 0, 0);
    cairo_paint(context);
    cairo_restore(context);
  }
  cairo_surface_destroy(picture);
  cairo_set_source_rgb(context, 0.5, 0.5, 0.5);
  cairo_set_line_width(context, 0.5);
  cairo_rectangle(context, x, y, width, kCropHeight);
  cairo_stroke(context);
  cairo_set_source_rgb(context, 0, 0, 0);
  return width;
}

}  // namespace

std::string review_pdf(const MarkingProposal& proposal) {
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &pdf, kWidth, kHeight);
  cairo_t* context = cairo_create(surface);
  cairo_select_font_face(context, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  double y = kMargin;
  text(context, kMargin, y, 14, "Marks to review: give each as sumforge mark --confirm --right or --wrong CODE/N");
  y += 30;
  bool any = false;
  for (const ProposedMark& mark : proposal.problems) {
    if (mark.mark.verdict != scan::Verdict::unsure) continue;
    any = true;
    if (y + kRow > kHeight - kMargin) {
      cairo_show_page(context);
      y = kMargin;
    }
    const std::string name = mark.code + "/" + std::to_string(mark.problem);
    text(context, kMargin, y + 14, 12, name);
    text(context, kMargin, y + 30, 9, pupil_of(proposal, mark.code));
    text(context, kMargin + 150, y + 14, 12, "key " + mark.key);
    text(context, kMargin + 150, y + 30, 9, "read " + (mark.mark.read.empty() ? std::string("nothing") : mark.mark.read));
    double x = kMargin + 260;
    for (const std::string& crop : mark.crops) x += draw_crop(context, crop, x, y) + 4;
    y += kRow;
  }
  if (!any) text(context, kMargin, y + 14, 12, "Nothing is unsure.");
  cairo_show_page(context);
  cairo_destroy(context);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("the review cannot be drawn: ") + cairo_status_to_string(status));
  return pdf;
}

}  // namespace sumforge
