#include "printout/practice_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>

#include "practice/sheet_words.h"
#include "printout/practice_fonts.h"
#include "printout/sheet_marks.h"
#include "runtime/runtime.h"

namespace sumforge {

using practice::DrawnSheet;

namespace {

// One deleter serves all these handles: the overload is picked by pointer type, because each
// library frees its objects in its own way. unique_ptr doesn't call it for a null pointer.
struct GRelease {
  void operator()(PangoContext* context) const { g_object_unref(context); }
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
  void operator()(PangoFont* font) const { g_object_unref(font); }
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
  void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
  void operator()(cairo_t* context) const { cairo_destroy(context); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
  void operator()(cairo_glyph_t* glyphs) const { cairo_glyph_free(glyphs); }
  void operator()(cairo_text_cluster_t* clusters) const { cairo_text_cluster_free(clusters); }
};

template <typename T>
using Owned = std::unique_ptr<T, GRelease>;

// Weight is all that tells the faces apart as fonts, so digits, text and label of one size share
// an entry in the font maps below.
bool bold(Face face) { return face == Face::digits_bold || face == Face::text_bold || face == Face::title; }

// The fonts through one pango context, and what they measure, kept: a class set asks for the same
// few characters thousands of times.
class Typesetter : public TypeMeasure {
 public:
  Typesetter() : context_(pango_font_map_create_context(practice_font_map())) {
    // Points are the pages' units, at every resolution of the picture drawn.
    pango_cairo_context_set_resolution(context_.get(), 72);
    Owned<cairo_font_options_t> options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), options.get());
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
  }

  // Uses the logical extent, not the ink, so spaces at the ends count. Pango counts in 1024ths: a
  // logical width of 7168 is 7 points. A width not met before goes through layout(), which
  // discards the layout handed out last.
  double width(std::string_view text, Face face, double size) const override {
    Key key{std::string(text), face, size};
    if (auto found = widths_.find(key); found != widths_.end()) return found->second;
    PangoRectangle logical{};
    pango_layout_get_extents(layout(text, face, size), nullptr, &logical);
    const double measured = static_cast<double>(logical.width) / PANGO_SCALE;
    widths_.emplace(std::move(key), measured);
    return measured;
  }

  // Ascent plus descent of the font as a whole, so the result doesn't depend on which characters a
  // line holds.
  double line_height(Face face, double size) const override {
    Owned<PangoFontMetrics> metrics(pango_context_get_metrics(context_.get(), description(face, size), nullptr));
    return static_cast<double>(pango_font_metrics_get_ascent(metrics.get()) +
                               pango_font_metrics_get_descent(metrics.get())) /
           PANGO_SCALE;
  }

  // Measures a shaped "0": its baseline less the top of its ink, both from the top of the layout.
  // A baseline at 12288 and ink from 4096 give 8192 / 1024 = 8 points.
  double digit_height(Face face, double size) const override {
    PangoLayout* zero = layout("0", face, size);
    PangoRectangle ink{};
    pango_layout_get_extents(zero, &ink, nullptr);
    return static_cast<double>(pango_layout_get_baseline(zero) - ink.y) / PANGO_SCALE;
  }

  // The shaped line, kept until the next call.
  PangoLayout* layout(std::string_view text, Face face, double size) const {
    // Destroys the layout returned before, so a caller must be done with one pointer before
    // calling this, digit_height() or width().
    layout_.reset(pango_layout_new(context_.get()));
    pango_layout_set_font_description(layout_.get(), description(face, size));
    pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
    return layout_.get();
  }

  // Cairo's font for the face, owned by pango's font, which this keeps.
  cairo_scaled_font_t* scaled_font(Face face, double size) const {
    // A font that fails to load is kept as null, so later calls return nullptr without trying
    // again. The drawing functions turn that nullptr into an error status.
    auto [found, added] = fonts_.try_emplace({bold(face), size});
    if (added) {
      found->second.reset(pango_font_map_load_font(pango_context_get_font_map(context_.get()), context_.get(),
                                                   description(face, size)));
    }
    return found->second ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(found->second.get())) : nullptr;
  }

  // Asks the loaded font to describe itself, so the name is that of the font found and not the
  // list of families asked for. The name belongs to the description and is copied into the string
  // before that is freed.
  std::string family() const {
    Owned<PangoFont> font(
        pango_font_map_load_font(pango_context_get_font_map(context_.get()), context_.get(), description(Face::text, 12)));
    if (!font) return "";
    Owned<PangoFontDescription> described(pango_font_describe(font.get()));
    const char* name = pango_font_description_get_family(described.get());
    return name ? name : "";
  }

 private:
  using Key = std::tuple<std::string, Face, double>;
  // Equal keys hash alike, and a clash costs only a comparison of the full keys. Sizes must match
  // exactly as doubles to share an entry.
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::string>()(std::get<0>(key)) ^ (static_cast<std::size_t>(std::get<1>(key)) << 1) ^
             std::hash<double>()(std::get<2>(key));
    }
  };

  // The map owns the description and its entries don't move, so the pointer holds for the life of
  // the Typesetter.
  PangoFontDescription* description(Face face, double size) const {
    auto [found, added] = descriptions_.try_emplace({bold(face), size});
    if (added) {
      found->second.reset(pango_font_description_from_string(kPracticeFamilies));
      pango_font_description_set_weight(found->second.get(), bold(face) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      // An absolute size is taken as it stands, without the font resolution: 18 points are passed
      // as 18 * 1024 = 18432.
      pango_font_description_set_absolute_size(found->second.get(), size * PANGO_SCALE);
    }
    return found->second.get();
  }

  Owned<PangoContext> context_;
  // Mutable because the const measuring functions fill them. Nothing locks them, so even a const
  // Typesetter must not be used by two threads at once.
  mutable Owned<PangoLayout> layout_;
  mutable std::map<std::pair<bool, double>, Owned<PangoFontDescription>> descriptions_;
  mutable std::map<std::pair<bool, double>, Owned<PangoFont>> fonts_;
  mutable std::unordered_map<Key, double, KeyHash> widths_;
};

// The colour stays in the context until it is next set, so each drawing function sets its own
// before it paints.
void set_ink(cairo_t* context, Ink ink) {
  switch (ink) {
    case Ink::print: cairo_set_source_rgb(context, 0, 0, 0); return;
    // A teacher's red, and bold, so that a key printed in grey still tells the answers apart.
    case Ink::answer: cairo_set_source_rgb(context, 0.78, 0.05, 0.05); return;
    case Ink::faint: cairo_set_source_rgb(context, 0.42, 0.42, 0.42); return;
    case Ink::grid: cairo_set_source_rgb(context, 0.66, 0.78, 0.90); return;
  }
}

void draw_grid(cairo_t* context, const Grid& grid) {
  set_ink(context, Ink::grid);
  cairo_set_line_width(context, 0.5);
  const double right = grid.left + grid.columns * grid.side;
  const double bottom = grid.top + grid.rows * grid.side;
  // One line more than there are squares, to close the last one: 3 columns of 20 from 40 give
  // lines at 40, 60, 80 and 100. All lines go into one path and are stroked together.
  for (int column = 0; column <= grid.columns; ++column) {
    cairo_move_to(context, grid.left + column * grid.side, grid.top);
    cairo_line_to(context, grid.left + column * grid.side, bottom);
  }
  for (int row = 0; row <= grid.rows; ++row) {
    cairo_move_to(context, grid.left, grid.top + row * grid.side);
    cairo_line_to(context, right, grid.top + row * grid.side);
  }
  cairo_stroke(context);
}

// A box to write a digit in: a faint outline, dark enough to print and to be found on a scan.
void draw_outline(cairo_t* context, const Box& box) {
  set_ink(context, Ink::faint);
  cairo_set_line_width(context, 0.6);
  cairo_rectangle(context, box.x, box.y, box.w, box.h);
  cairo_stroke(context);
}

void draw_rule(cairo_t* context, const Rule& rule) {
  set_ink(context, rule.ink);
  cairo_set_line_width(context, rule.width);
  // Set each time because a bracket on an earlier page leaves the round cap in the context, which
  // would carry a rule past its ends.
  cairo_set_line_cap(context, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(context, rule.x0, rule.y0);
  cairo_line_to(context, rule.x1, rule.y1);
  cairo_stroke(context);
}

void draw_bracket(cairo_t* context, const Bracket& bracket) {
  set_ink(context, Ink::print);
  cairo_set_line_width(context, bracket.width);
  cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
  const double height = bracket.bottom - bracket.top;
  // Line and curve are one path, begun at the far end of the line, so that the corner at (x, top)
  // is joined and not left as two loose ends.
  cairo_move_to(context, bracket.right, bracket.top);
  cairo_line_to(context, bracket.x, bracket.top);
  // With a height of 30 and a bow of 4, the control points lie 9 below the top and 9 above the
  // bottom, 4 to the right, and the foot ends 0.6 left of x. A curve doesn't reach its control
  // points: this one bulges about three quarters of the bow.
  cairo_curve_to(context, bracket.x + bracket.bow, bracket.top + height * 0.3, bracket.x + bracket.bow,
                 bracket.bottom - height * 0.3, bracket.x - bracket.bow * 0.15, bracket.bottom);
  cairo_stroke(context);
}

// The characters of a cell text as the font's glyphs from (x, its baseline), with the clusters that
// tie the glyphs to the characters.
struct GlyphRun {
  Owned<cairo_glyph_t> glyphs;
  int glyph_count = 0;
  Owned<cairo_text_cluster_t> clusters;
  int cluster_count = 0;
  cairo_text_cluster_flags_t flags{};
};

// `x` is where the first glyph starts; the others follow at the font's own advances. The lists go
// in as null, which makes cairo allocate them, and `run` takes them before the status is returned,
// so they are freed on every path.
cairo_status_t to_glyphs(cairo_scaled_font_t* font, double x, const CellText& cells, GlyphRun& run) {
  cairo_glyph_t* glyph_list = nullptr;
  cairo_text_cluster_t* cluster_list = nullptr;
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, x, cells.baseline, cells.text.data(), static_cast<int>(cells.text.size()), &glyph_list, &run.glyph_count,
      &cluster_list, &run.cluster_count, &run.flags);
  run.glyphs.reset(glyph_list);
  run.clusters.reset(cluster_list);
  return status;
}

// The clusters tie glyphs to characters, so that the PDF's text reads as printed.
void show_glyphs(cairo_t* context, const CellText& cells, const GlyphRun& run) {
  // `cells` must be the one the run was made from: the clusters count bytes of its text, and cairo
  // puts the context in error when they don't cover it exactly.
  cairo_show_text_glyphs(context, cells.text.data(), static_cast<int>(cells.text.size()), run.glyphs.get(),
                         run.glyph_count, run.clusters.get(), run.cluster_count, run.flags);
}

// Takes the glyphs from to_glyphs() and replaces their positions, which is why the run can start
// at 0.
cairo_status_t draw_cells(cairo_t* context, const CellText& cells, const Typesetter& type) {
  cairo_scaled_font_t* font = type.scaled_font(cells.face, cells.size);
  if (font == nullptr) return CAIRO_STATUS_FONT_TYPE_MISMATCH;
  GlyphRun run;
  if (const cairo_status_t status = to_glyphs(font, 0, cells, run); status != CAIRO_STATUS_SUCCESS) return status;
  cairo_glyph_t* glyph_list = run.glyphs.get();
  // Unshaped, each character is one glyph; each is centred in its own cell.
  const auto placed = std::min(static_cast<std::size_t>(run.glyph_count), cells.left.size());
  for (std::size_t index = 0; index < placed; ++index) {
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(font, &glyph_list[index], 1, &extents);
    // A glyph of advance 12 in a cell 20 wide at 100 starts at 100 + (20 - 12) / 2 = 104.
    glyph_list[index].x = cells.left[index] + (cells.width[index] - extents.x_advance) / 2;
    glyph_list[index].y = cells.baseline;
  }
  cairo_set_scaled_font(context, font);
  set_ink(context, cells.ink);
  if (cells.spaced > 0) {
    // Outlines, not text: the text is the hidden run under them (draw_hidden_run).
    cairo_glyph_path(context, glyph_list, run.glyph_count);
    cairo_fill(context);
  } else {
    show_glyphs(context, cells, run);
  }
  // Cairo's drawing calls return nothing; the context keeps the first error, and it is read here
  // once.
  return cairo_status(context);
}

// The characters of spaced cells as one run of text at the font's own advances, in white, under
// everything else on the page: what the PDF's text says where the digits stand a square apart.
cairo_status_t draw_hidden_run(cairo_t* context, const CellText& cells, const Typesetter& type) {
  cairo_scaled_font_t* font = type.scaled_font(cells.face, cells.size);
  if (font == nullptr) return CAIRO_STATUS_FONT_TYPE_MISMATCH;
  GlyphRun run;
  // The run starts at the first cell, so the hidden text begins about where the visible digits do.
  // The glyph positions are left alone, since a square's gap between them could make a reader
  // split the number.
  const cairo_status_t status = to_glyphs(font, cells.left.empty() ? 0 : cells.left.front(), cells, run);
  if (status != CAIRO_STATUS_SUCCESS) return status;
  cairo_set_scaled_font(context, font);
  cairo_set_source_rgb(context, 1, 1, 1);
  show_glyphs(context, cells, run);
  return cairo_status(context);
}

void draw_line(cairo_t* context, const TextLine& line, const Typesetter& type) {
  if (line.text.empty()) return;
  PangoLayout* layout = type.layout(line.text, line.face, line.size);
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  // Measured from the layout in hand, since width() could replace it before it is shown. With x at
  // 300 and a width of 50, the text starts at 250 when right-aligned and at 275 when centred.
  const double width = static_cast<double>(logical.width) / PANGO_SCALE;
  double x = line.x;
  if (line.align == Align::right) x -= width;
  if (line.align == Align::centre) x -= width / 2;
  set_ink(context, line.ink);
  // Pango shows a layout from its top left corner, so the distance down to its baseline is taken
  // off.
  cairo_move_to(context, x, line.baseline - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE);
  pango_cairo_show_layout(context, layout);
}

cairo_status_t draw_page(cairo_t* context, const LaidOutPage& page, const Typesetter& type) {
  const Figure& ink = page.ink;
  for (const CellText& cells : ink.cells) {
    if (cells.spaced <= 0) continue;
    if (cairo_status_t status = draw_hidden_run(context, cells, type); status != CAIRO_STATUS_SUCCESS) return status;
  }
  for (const Grid& grid : ink.grids) draw_grid(context, grid);
  for (const Box& box : ink.outlines) draw_outline(context, box);
  for (const Rule& rule : ink.rules) draw_rule(context, rule);
  for (const Bracket& bracket : ink.brackets) draw_bracket(context, bracket);
  for (const TextLine& line : ink.lines) draw_line(context, line, type);
  for (const CellText& cells : ink.cells) {
    if (cairo_status_t status = draw_cells(context, cells, type); status != CAIRO_STATUS_SUCCESS) return status;
  }
  if (cairo_status_t status = draw_sheet_marks(context, page); status != CAIRO_STATUS_SUCCESS) return status;
  return cairo_status(context);
}

// A sheet's pages for pupils, each with its code and page to scan; a key's are not for scanning.
std::vector<LaidOutPage> marked(std::vector<LaidOutPage> pages, const DrawnSheet& sheet,
                                const PracticePageOptions& options) {
  if (sheet.code.empty() || options.answers) return pages;
  for (std::size_t index = 0; index < pages.size(); ++index) {
    pages[index].mark = sheet.code + "/" + std::to_string(index + 1);
  }
  return pages;
}

std::vector<LaidOutPage> marked_pages(const DrawnSheet& sheet, const PracticePageOptions& options,
                                      const Typesetter& type) {
  return marked(lay_out_sheet(sheet, options, type), sheet, options);
}

// Cairo calls this with each piece of a PDF or PNG it writes. The length is passed on, so zero
// bytes in the data are kept.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The pages of a document a piece at a time (a sheet's, its key's), so that only one piece is laid
// out at once however many sheets a set has.
using PagePieces = std::vector<std::function<std::vector<LaidOutPage>()>>;

RenderStatus write_pdf(const PagePieces& pieces, const Typesetter& type, const std::string& title,
                       const BetweenPages& between_pages, std::string& pdf, std::string& error) {
  std::size_t next_piece = 0;
  std::vector<LaidOutPage> pages;
  while (pages.empty() && next_piece < pieces.size()) pages = pieces[next_piece++]();
  if (pages.empty()) return RenderStatus::nothing_to_print;
  pdf.clear();
  Owned<cairo_surface_t> surface(
      cairo_pdf_surface_create_for_stream(append, &pdf, pages.front().width, pages.front().height));
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) {
    if (!title.empty()) cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (auto date = pdf_date(epoch ? std::optional<std::string_view>(epoch) : std::nullopt)) {
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, date->c_str());
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_MOD_DATE, date->c_str());
    }
    Owned<cairo_t> context(cairo_create(surface.get()));
    for (;;) {
      for (const LaidOutPage& page : pages) {
        if (between_pages) between_pages();
        status = draw_page(context.get(), page, type);
        if (status != CAIRO_STATUS_SUCCESS) break;
        cairo_show_page(context.get());
      }
      if (status != CAIRO_STATUS_SUCCESS || next_piece == pieces.size()) break;
      pages = pieces[next_piece++]();
    }
  }
  cairo_surface_finish(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) return RenderStatus::written;
  pdf.clear();
  error = cairo_status_to_string(status);
  return RenderStatus::failed;
}

// Each sheet's pages, a piece each, laid out with `options`.
void add_sheets(PagePieces& pieces, const std::vector<DrawnSheet>& sheets, const PracticePageOptions& options,
                const Typesetter& type) {
  for (const DrawnSheet& sheet : sheets) {
    pieces.emplace_back([&sheet, options, &type] { return marked_pages(sheet, options, type); });
  }
}

std::string word(const DrawnSheet& sheet, std::string_view english) { return practice::sheet_word(sheet.language, english); }

// "Column addition - sheet 12", in the sheet's language.
std::string document_title(const DrawnSheet& sheet) {
  return word(sheet, sheet.title) + " - " + word(sheet, "sheet") + " " + std::to_string(sheet.sheet_number);
}

// "answer key", after the title of a key's document, in the sheet's language.
std::string key_title(const DrawnSheet& sheet) { return word(sheet, "answer key"); }

}  // namespace

std::string practice_font_family() { return Typesetter().family(); }

// Lets a caller lay pages out with the same measurements the printing functions use.
std::unique_ptr<TypeMeasure> practice_type_measure() { return std::make_unique<Typesetter>(); }

RenderStatus practice_pdf(const std::vector<DrawnSheet>& sheets, const PracticePageOptions& options, std::string& pdf,
                          std::string& error, const BetweenPages& between_pages) {
  const Typesetter type;
  PagePieces pieces;
  add_sheets(pieces, sheets, options, type);
  std::string title;
  if (!sheets.empty()) title = document_title(sheets.front()) + (options.answers ? ", " + key_title(sheets.front()) : "");
  return write_pdf(pieces, type, title, between_pages, pdf, error);
}

RenderStatus practice_set_pdf(const std::vector<DrawnSheet>& sheets, const PracticePageOptions& options, KeyPages keys,
                              std::string& pdf, std::string& error, const BetweenPages& between_pages,
                              std::vector<LaidOutPage> first_sheet_pages) {
  const Typesetter type;
  PagePieces pieces;
  PracticePageOptions sheet_options = options;
  sheet_options.answers = false;
  add_sheets(pieces, sheets, sheet_options, type);
  if (!sheets.empty() && !first_sheet_pages.empty()) {
    pieces.front() = [pages = std::move(first_sheet_pages), &sheets, sheet_options]() mutable {
      return marked(std::move(pages), sheets.front(), sheet_options);
    };
  }
  if (keys == KeyPages::each) {
    PracticePageOptions key_options = options;
    key_options.answers = true;
    add_sheets(pieces, sheets, key_options, type);
  }
  if (keys == KeyPages::compact) {
    pieces.emplace_back([&sheets, &options, &type] { return lay_out_compact_key(sheets, options.paper, type); });
  }
  const std::string title = sheets.empty() ? "" : document_title(sheets.front());
  return write_pdf(pieces, type, title, between_pages, pdf, error);
}

RenderStatus compact_key_pdf(const std::vector<DrawnSheet>& sheets, Paper paper, std::string& pdf, std::string& error,
                             const BetweenPages& between_pages) {
  const Typesetter type;
  const std::string title =
      sheets.empty() ? "" : word(sheets.front(), sheets.front().title) + " - " + key_title(sheets.front());
  const PagePieces pieces{[&sheets, paper, &type] { return lay_out_compact_key(sheets, paper, type); }};
  return write_pdf(pieces, type, title, between_pages, pdf, error);
}

std::size_t practice_page_count(const DrawnSheet& sheet, const PracticePageOptions& options) {
  return lay_out_sheet(sheet, options, Typesetter()).size();
}

std::vector<LaidOutPage> practice_sheet_layout(const DrawnSheet& sheet, const PracticePageOptions& options) {
  return lay_out_sheet(sheet, options, Typesetter());
}

RenderStatus practice_png(const DrawnSheet& sheet, const PracticePageOptions& options, double dpi, std::string& png,
                          std::string& error) {
  const Typesetter type;
  const std::vector<LaidOutPage> pages = marked_pages(sheet, options, type);
  if (pages.empty()) return RenderStatus::nothing_to_print;
  const double scale = dpi / 72.0;
  const auto width = static_cast<int>(std::ceil(pages.front().width * scale));
  const auto height = static_cast<int>(std::ceil(pages.front().height * scale));
  Owned<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Owned<cairo_t> context(cairo_create(surface.get()));
  cairo_set_source_rgb(context.get(), 1, 1, 1);
  cairo_paint(context.get());
  cairo_scale(context.get(), scale, scale);
  cairo_status_t status = draw_page(context.get(), pages.front(), type);
  png.clear();
  if (status == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface.get());
    status = cairo_surface_write_to_png_stream(surface.get(), append, &png);
  }
  if (status == CAIRO_STATUS_SUCCESS) return RenderStatus::written;
  png.clear();
  error = cairo_status_to_string(status);
  return RenderStatus::failed;
}

}  // namespace sumforge
