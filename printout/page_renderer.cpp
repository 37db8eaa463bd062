#include "printout/page_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/ascii_case.h"
#include "runtime/cp437.h"
#include "runtime/file_writer.h"

namespace sumforge {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMillimetre = kPointsPerInch / 25.4;
// Below the top of a line, where its characters stand: capitals and descenders stay inside the
// 12-point line.
constexpr double kBaselineDepth = 9.0;

// One deleter for every cairo type held here: the pointer's type picks the overload. unique_ptr
// does not call it for null, so an empty CairoPtr needs no test.
struct CairoRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
  void operator()(cairo_glyph_t* glyphs) const { cairo_glyph_free(glyphs); }
  void operator()(cairo_text_cluster_t* clusters) const { cairo_text_cluster_free(clusters); }
};

template <typename T>
using CairoPtr = std::unique_ptr<T, CairoRelease>;

std::string status_text(cairo_status_t status) { return cairo_status_to_string(status); }

// The font comes from its file, not from a fontconfig match, which would quietly give another
// font, perhaps one without the box-drawing glyphs, when this one is missing.
CairoPtr<cairo_font_face_t> load_font(std::string& error) {
  if (!std::filesystem::is_regular_file(kFontFile)) {
    error = std::string("font missing: ") + kFontFile + " (package fonts-dejavu-core)";
    return nullptr;
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(kFontFile));
  FcPatternAddInteger(pattern, FC_INDEX, 0);
  CairoPtr<cairo_font_face_t> face(cairo_ft_font_face_create_for_pattern(pattern));
  FcPatternDestroy(pattern);
  // Cairo hands back an error object rather than null when it fails, so the status has to be
  // asked.
  if (cairo_status_t status = cairo_font_face_status(face.get()); status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot load font ") + kFontFile + ": " + status_text(status);
    return nullptr;
  }
  return face;
}

// How wide the font's glyphs are, as a share of its em (1233/2048 for DejaVu Sans Mono), from the
// font's own metrics, unhinted; nullopt when they cannot be had. Through cairo, which locks the
// font's face for it: pages are drawn on several threads at once.
std::optional<double> glyph_advance(cairo_font_face_t* font) {
  // Large enough that the advance comes whole in the font's units.
  constexpr double kSize = 2048;
  cairo_matrix_t size;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&size, kSize, kSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics would be rounded to the pixel grid, and the share worked out from them would be
  // slightly off.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(font, &size, &identity, options);
  cairo_font_options_destroy(options);
  cairo_text_extents_t extents{};
  cairo_scaled_font_text_extents(scaled, "0", &extents);
  // One digit stands for the whole font because its glyphs share one width. The extents start at
  // zero, so a measurement that gave nothing fails here too and font_size cannot divide by zero.
  const bool measured = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS && extents.x_advance > 0;
  cairo_scaled_font_destroy(scaled);
  if (!measured) return std::nullopt;
  return extents.x_advance / kSize;
}

// The size at which each glyph is exactly as wide as its cell (about 12 points at pica, 10 at
// elite), so that the PDF places a run of characters by the font's own advance, with no correction
// between any two of them.
double font_size(Pitch pitch, double advance) { return column_width(pitch) / advance; }

cairo_status_t show_run(cairo_t* context, const TextRun& run) {
  std::string utf8 = cp437_to_utf8(run.text);
  cairo_glyph_t* glyph_list = nullptr;
  int glyph_count = 0;
  cairo_text_cluster_t* cluster_list = nullptr;
  int cluster_count = 0;
  cairo_text_cluster_flags_t cluster_flags{};
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      cairo_get_scaled_font(context), run.x, run.line * kLineHeight + kBaselineDepth, utf8.data(),
      static_cast<int>(utf8.size()), &glyph_list, &glyph_count, &cluster_list, &cluster_count, &cluster_flags);
  // Cairo allocated both arrays, since null was passed in. They are owned from here, before the
  // status is tested, so that the early return frees them as well.
  CairoPtr<cairo_glyph_t> glyphs(glyph_list);
  CairoPtr<cairo_text_cluster_t> clusters(cluster_list);
  if (status != CAIRO_STATUS_SUCCESS) return status;
  // Without shaping each character is one glyph; each goes to its own cell.
  for (int index = 0; index < glyph_count; ++index) {
    // Counted from the run's start, not from the glyph before, so rounding does not add up along a
    // line.
    glyph_list[index].x = run.x + index * column_width(run.pitch);
  }
  // The clusters tie glyphs to characters, so that text taken from the PDF reads as printed.
  cairo_show_text_glyphs(context, utf8.data(), static_cast<int>(utf8.size()), glyph_list, glyph_count, cluster_list,
                         cluster_count, cluster_flags);
  // Showing glyphs returns nothing; an error stays in the context and is fetched here.
  return cairo_status(context);
}

cairo_status_t draw_page(cairo_t* context, const Page& page, cairo_font_face_t* font, const SheetLayout& layout) {
  cairo_save(context);
  // Moving comes before scaling because the margins are in points of the paper. The other way
  // round, kPrintScale would shrink them too and the print would sit off centre.
  cairo_translate(context, layout.left, layout.top);
  cairo_scale(context, kPrintScale, kPrintScale);
  cairo_set_source_rgb(context, 0, 0, 0);
  cairo_set_font_face(context, font);
  const std::optional<double> advance = glyph_advance(font);
  // Any status but success will do to keep the loop from running, so `advance` is not read when it
  // is empty.
  cairo_status_t status = advance ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_FONT_TYPE_MISMATCH;
  for (const TextRun& run : page.runs) {
    if (status != CAIRO_STATUS_SUCCESS) break;
    // Set for each run, as the pitch can change within a page, and before show_run, which takes
    // the scaled font from the context.
    cairo_set_font_size(context, font_size(run.pitch, *advance));
    status = show_run(context, run);
  }
  cairo_restore(context);
  return status;
}

// What a FileFault says, as the reports of the renderer put it.
std::string file_fault_text(const FileFault& fault) {
  // A reason that begins with "cannot " already tells the whole failure; a second "cannot write"
  // in front would garble it.
  if (fault.reason().starts_with("cannot ")) return fault.what();
  return std::string("cannot write ") + fault.what();
}

// A cairo_write_func_t that appends to the std::string `closure`.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string png_page_name(std::size_t number) {
  char name[32];
  // Zeros in front keep the files in page order when sorted by name, up to page-999.png; page 1000
  // simply gets a fourth digit.
  std::snprintf(name, sizeof name, "page-%03zu.png", number);
  return name;
}

}  // namespace

std::optional<Paper> paper_from_name(std::string_view name) {
  const std::string lower = ascii_lowered(name);
  if (lower == "letter") return Paper::letter;
  if (lower == "a4") return Paper::a4;
  return std::nullopt;
}

SheetLayout sheet_layout(Paper paper) {
  SheetLayout layout;
  if (paper == Paper::letter) {
    layout.width = 8.5 * kPointsPerInch;
    layout.height = 11 * kPointsPerInch;
  } else {
    layout.width = 210 * kPointsPerMillimetre;
    layout.height = 297 * kPointsPerMillimetre;
  }
  // The margins centre the scaled print area on the paper, each being half of what is left over.
  // Letter is 612 by 792 points, A4 about 595.3 by 841.9.
  layout.left = (layout.width - kLineWidth * kPrintScale) / 2;
  layout.top = (layout.height - kPageHeight * kPrintScale) / 2;
  return layout;
}

std::optional<std::string> pdf_date(std::optional<std::string_view> source_date_epoch) {
  if (!source_date_epoch || source_date_epoch->empty()) return std::nullopt;
  long long seconds = 0;
  const char* end = source_date_epoch->data() + source_date_epoch->size();
  auto [stop, failure] = std::from_chars(source_date_epoch->data(), end, seconds);
  // The whole text must be one number from 0 up: "12x" stops short of the end, and a number too
  // large for long long sets `failure`.
  if (failure != std::errc{} || stop != end || seconds < 0) return std::nullopt;
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  char text[32];
  // 86400 gives "1970-01-02T00:00:00Z". gmtime_r returns null for a year it cannot hold, and
  // strftime returns 0 when the text does not fit.
  if (!gmtime_r(&time, &utc) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
    return std::nullopt;
  }
  return text;
}

void set_pdf_document_info(cairo_surface_t* pdf, const PdfDocumentInfo& info) {
  if (!info.title.empty()) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  // With a date given, the same pages do not differ from run to run by their time stamps; without
  // one, no date is set here.
  if (auto date = pdf_date(epoch ? std::optional<std::string_view>(epoch) : std::nullopt)) {
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, date->c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_MOD_DATE, date->c_str());
  }
}

RenderStatus render_pdf(const PageModel& model, Paper paper, const std::filesystem::path& file, std::string& error,
                        const PdfDocumentInfo& info) {
  std::string pdf;
  const RenderStatus status = render_pdf_to_memory(model, paper, pdf, error, info);
  // Nothing to print and a failed drawing both return before the file is touched, so an older PDF
  // there stays as it was.
  if (status != RenderStatus::written) return status;
  try {
    write_file_whole(file, pdf, ExistingFile::replaced);
  } catch (const FileFault& fault) {
    error = file_fault_text(fault);
    return RenderStatus::failed;
  }
  return RenderStatus::written;
}

namespace {

// Cairo's surface, and what draws on it, from the first page with ink on.
struct PdfDrawing {
  SheetLayout layout;
  CairoPtr<cairo_font_face_t> font;
  CairoPtr<cairo_surface_t> surface;
  CairoPtr<cairo_t> context;
};

}  // namespace

struct PdfPageWriter::State {
  Paper paper;
  Write write;
  std::unique_ptr<PdfDrawing> drawing = {};
  std::string error = {};
  std::exception_ptr write_fault = {};
  bool abandoned = false;  // ended or destroyed: cairo's last bytes go nowhere

  static cairo_status_t write_through(void* closure, const unsigned char* data, unsigned int length) {
    auto* state = static_cast<State*>(closure);
    if (state->abandoned || state->write_fault) return CAIRO_STATUS_WRITE_ERROR;
    try {
      state->write(std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (...) {
      state->write_fault = std::current_exception();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  bool start_drawing() {
    auto started = std::make_unique<PdfDrawing>();
    started->layout = sheet_layout(paper);
    started->font = load_font(error);
    if (!started->font) return false;
    started->surface.reset(
        cairo_pdf_surface_create_for_stream(write_through, this, started->layout.width, started->layout.height));
    if (cairo_status_t status = cairo_surface_status(started->surface.get()); status != CAIRO_STATUS_SUCCESS) {
      error = status_text(status);
      return false;
    }
    started->context.reset(cairo_create(started->surface.get()));
    drawing = std::move(started);
    return true;
  }
};

PdfPageWriter::PdfPageWriter(Paper paper, Write write)
    : state_(std::make_unique<State>(State{.paper = paper, .write = std::move(write)})) {}

PdfPageWriter::~PdfPageWriter() {
  state_->abandoned = true;
  state_->drawing.reset();
}

bool PdfPageWriter::add(const Page& page) {
  State& state = *state_;
  if (!state.error.empty() || state.abandoned) return false;
  if (page.runs.empty()) return true;
  if (!state.drawing && !state.start_drawing()) return false;
  PdfDrawing& drawing = *state.drawing;
  cairo_status_t status = draw_page(drawing.context.get(), page, drawing.font.get(), drawing.layout);
  if (status == CAIRO_STATUS_SUCCESS) {
    cairo_show_page(drawing.context.get());
    status = cairo_status(drawing.context.get());
  }
  if (status == CAIRO_STATUS_SUCCESS) return true;
  state.error = status_text(status);
  return false;
}

RenderStatus PdfPageWriter::finish(const PdfDocumentInfo& info, std::string& error) {
  State& state = *state_;
  if (state.drawing && state.error.empty()) {
    set_pdf_document_info(state.drawing->surface.get(), info);
    state.drawing->context.reset();
    cairo_surface_finish(state.drawing->surface.get());
    if (cairo_status_t status = cairo_surface_status(state.drawing->surface.get()); status != CAIRO_STATUS_SUCCESS) {
      state.error = status_text(status);
    }
  }
  const bool drawn = state.drawing != nullptr;
  state.abandoned = true;
  state.drawing.reset();
  if (state.write_fault) std::rethrow_exception(std::exchange(state.write_fault, nullptr));
  if (!state.error.empty()) {
    error = state.error;
    return RenderStatus::failed;
  }
  return drawn ? RenderStatus::written : RenderStatus::nothing_to_print;
}

RenderStatus render_pdf_to_memory(const PageModel& model, Paper paper, std::string& pdf, std::string& error,
                                  const PdfDocumentInfo& info) {
  std::string drawn;
  PdfPageWriter writer(paper, [&drawn](std::string_view bytes) { drawn.append(bytes); });
  for (const Page& page : model.pages) {
    if (!writer.add(page)) break;
  }
  const RenderStatus status = writer.finish(info, error);
  if (status == RenderStatus::written) pdf = std::move(drawn);
  return status;
}

RenderStatus render_png_pages(const PageModel& model, Paper paper, const std::filesystem::path& directory,
                              std::string& error) {
  // Unlike the PDF, blank pages are drawn here too, so that an image's number is its page's place
  // in the model.
  if (model.pages.empty()) return RenderStatus::nothing_to_print;
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made) {
    error = "cannot make " + directory.string() + ": " + made.message();
    return RenderStatus::failed;
  }
  auto font = load_font(error);
  if (!font) return RenderStatus::failed;
  // Optional so that it can be made inside the try and still live through the loop below.
  std::optional<WriteFolder> folder;
  try {
    folder.emplace(directory, directory.string());
  } catch (const FileFault& fault) {
    error = file_fault_text(fault);
    return RenderStatus::failed;
  }
  SheetLayout layout = sheet_layout(paper);
  double pixels_per_point = kPreviewDpi / kPointsPerInch;
  // Rounded up so that a part of a pixel at the edge is kept: at 100 dots per inch, A4's width of
  // 826.8 pixels would become 827.
  auto width = static_cast<int>(std::ceil(layout.width * pixels_per_point));
  auto height = static_cast<int>(std::ceil(layout.height * pixels_per_point));
  for (std::size_t index = 0; index < model.pages.size(); ++index) {
    CairoPtr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    CairoPtr<cairo_t> context(cairo_create(surface.get()));
    cairo_set_source_rgb(context.get(), 1, 1, 1);
    // A new image is black, as is the ink, so the paper has to be painted white first.
    cairo_paint(context.get());
    // From here on a unit is a point, which lets draw_page serve images and PDF alike.
    cairo_scale(context.get(), pixels_per_point, pixels_per_point);
    cairo_status_t status = draw_page(context.get(), model.pages[index], font.get(), layout);
    std::string png;
    // The image is encoded in memory before its file is opened, so a failure here does not disturb
    // an older one. Pages already written stay.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface.get(), append_to_string, &png);
    const std::string name = png_page_name(index + 1);
    if (status != CAIRO_STATUS_SUCCESS) {
      error = "cannot write " + folder->path_of(name).string() + ": " + status_text(status);
      return RenderStatus::failed;
    }
    try {
      FileWriter file(*folder, name, ExistingFile::replaced);
      file.write(png);
      // Reached only when the whole image was written without a FileFault.
      file.commit();
    } catch (const FileFault& fault) {
      error = file_fault_text(fault);
      return RenderStatus::failed;
    }
  }
  return RenderStatus::written;
}

}  // namespace sumforge
