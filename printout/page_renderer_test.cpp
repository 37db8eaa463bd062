#include "printout/page_renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "printout/test_support.h"

namespace sumforge {
namespace {

struct PaperNameCase {
  std::string name;
  std::optional<Paper> paper;
};

class PaperName : public testing::TestWithParam<PaperNameCase> {};

TEST_P(PaperName, IsLetterOrA4InAnyCase) { EXPECT_EQ(paper_from_name(GetParam().name), GetParam().paper); }

// The name is compared whole and untrimmed, so "a4 " with its blank is no paper. The empty name is
// none either; it is paper_from_setting that turns an empty setting into letter.
INSTANTIATE_TEST_SUITE_P(Names, PaperName,
                         testing::Values(PaperNameCase{"letter", Paper::letter},
                                         PaperNameCase{"LETTER", Paper::letter},
                                         PaperNameCase{"Letter", Paper::letter},
                                         PaperNameCase{"a4", Paper::a4},
                                         PaperNameCase{"A4", Paper::a4},
                                         PaperNameCase{"", std::nullopt},
                                         PaperNameCase{"a5", std::nullopt},
                                         PaperNameCase{"legal", std::nullopt},
                                         PaperNameCase{"a4 ", std::nullopt}));

struct SheetCase {
  Paper paper;
  double width;
  double height;
};

class Sheet : public testing::TestWithParam<SheetCase> {};

// Height is the tight side: on Letter the page's 792 points scale to 792 x 21/22 = 756, which
// leaves 36, or exactly 18 above and below. The 1e-9 only forgives rounding in that sum. Equal
// space on opposite sides is what shows the page is centred.
TEST_P(Sheet, HoldsTheScaledPageCentredInsideQuarterInchMargins) {
  SheetLayout layout = sheet_layout(GetParam().paper);
  EXPECT_NEAR(layout.width, GetParam().width, 0.01);
  EXPECT_NEAR(layout.height, GetParam().height, 0.01);
  double right = layout.left + kLineWidth * kPrintScale;
  double bottom = layout.top + kPageHeight * kPrintScale;
  EXPECT_GE(layout.left, 18 - 1e-9);
  EXPECT_GE(layout.top, 18 - 1e-9);
  EXPECT_NEAR(layout.width - right, layout.left, 1e-9);
  EXPECT_NEAR(layout.height - bottom, layout.top, 1e-9);
}

// Sizes are in points, 72 to the inch: Letter's 8.5 by 11 inches make 612 by 792, and A4's 210 by
// 297 mm make 595.28 by 841.89.
INSTANTIATE_TEST_SUITE_P(Papers, Sheet,
                         testing::Values(SheetCase{Paper::letter, 612, 792},
                                         SheetCase{Paper::a4, 595.28, 841.89}),
                         [](const testing::TestParamInfo<SheetCase>& info) {
                           // The string becomes part of the test's name, where GoogleTest wants
                           // letters and digits and a different name for each case.
                           return info.param.paper == Paper::letter ? "letter" : "a4";
                         });

// pdftotext's text of each page, as lines with their blanks closed up; blank lines left out.
std::vector<std::vector<std::string>> page_lines(const std::string& text) {
  std::vector<std::vector<std::string>> pages;
  std::istringstream pages_in(text);
  // pdftotext ends each page with a form feed, so splitting there gives one string a page, and
  // nothing is left after the last feed to count as another.
  for (std::string page; std::getline(pages_in, page, '\f');) {
    std::vector<std::string> lines;
    std::istringstream lines_in(page);
    for (std::string line; std::getline(lines_in, line);) {
      std::istringstream words_in(line);
      std::string closed_up;
      // Reading word by word drops blanks at both ends and turns each run between words into one,
      // so the comparison does not hang on how pdftotext spaces its columns.
      for (std::string word; words_in >> word;) closed_up += (closed_up.empty() ? "" : " ") + word;
      if (!closed_up.empty()) lines.push_back(closed_up);
    }
    // A page without text is still added, as an empty list, so the pages after it keep their
    // places.
    pages.push_back(lines);
  }
  return pages;
}

struct Word {
  double x;
  double y;
  std::string text;
};

// Each word's left edge and top on the first page, from pdftotext -bbox.
std::vector<Word> first_page_words(const std::filesystem::path& pdf) {
  std::string html = run_program("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
  // The raw string needs its own delimiter, re, because the pattern itself contains )" and a plain
  // R"( would end there.
  std::regex word_pattern(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(html.begin(), html.end(), word_pattern), end; it != end; ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return words;
}

class PdfOutput : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"pdftotext", "pdfinfo"}) {
      // A fatal failure in SetUp keeps the test body from running, so a machine without poppler
      // shows this message instead of a string of odd mismatches.
      ASSERT_TRUE(find_on_path(program)) << program << " is not on PATH: install poppler-utils";
    }
  }

  // Every call writes the same out.pdf, so a second render in one test replaces the first; look at
  // one before making the next.
  std::filesystem::path render(std::string_view stream, Paper paper = Paper::letter) {
    std::filesystem::path pdf = scratch_.path() / "out.pdf";
    std::string error;
    EXPECT_EQ(render_pdf(parse_printer_stream(stream), paper, pdf, error), RenderStatus::written) << error;
    return pdf;
  }

  ScratchDirectory scratch_;
};

TEST_F(PdfOutput, EachFormFedPageReadsAsPrinted) {
  // The four pages are a short worksheet, a full page of 66 lines, a blank sheet and a box. The
  // box is sent as code page 437 bytes at elite pitch, with NAME after it at pica, so it also
  // checks that the glyphs come back as the Unicode box characters U+2554 and so on.
  std::string stream = "ADDITION WORKSHEET\r\n\r\n  3 + 4 = ___      12 + 30 = ___\r\n\f" +
                       numbered_lines(66) + "\f" +
                       "\f" +
                       "\x1bM\xC9\xCD\xCD\xBB \x1bPNAME\r\n\xC8\xCD\xCD\xBC\r\n\f";
  std::filesystem::path pdf = render(stream);
  // The blank sheet the second form feed ejects is not in the PDF.
  EXPECT_EQ(pdf_page_count(pdf), 3);
  std::vector<std::string> numbered;
  for (int number = 1; number <= 66; ++number) numbered.push_back("L" + std::to_string(number));
  std::vector<std::vector<std::string>> expected{
      {"ADDITION WORKSHEET", "3 + 4 = ___ 12 + 30 = ___"},
      numbered,
      {"\u2554\u2550\u2550\u2557 NAME", "\u255A\u2550\u2550\u255D"},
  };
  EXPECT_EQ(page_lines(run_program("pdftotext", {"-layout", pdf.string(), "-"})), expected);
}

TEST_F(PdfOutput, CharactersStandInTheirCellsAtEitherPitch) {
  std::string pica_line = "A" + std::string(69, ' ') + "B\r\n";
  std::string elite_line = "\x1bM" "C" + std::string(69, ' ') + "D\x1bP\r\n";
  std::string switching_line = "EF\x1bM" "GH\x1bP" "IJ \x1bM" "K\x1bP\r\n";
  std::filesystem::path pdf = render(pica_line + elite_line + "\r\n" + switching_line + "\f");
  // The head moves on by the pitch of each character printed: GH after two pica columns, IJ
  // two elite columns later, K after two more pica columns and a pica blank.
  std::map<std::string, double> expected_x{{"A", 0},   {"B", 70 * 7.2}, {"C", 0},     {"D", 70 * 6.0},
                                           {"EF", 0},  {"GH", 14.4},    {"IJ", 26.4}, {"K", 48.0}};
  std::map<std::string, Word> words;
  for (const Word& word : first_page_words(pdf)) words.emplace(word.text, word);
  // No blank stands between EF, GH and IJ, so the count holds only if pdftotext parts them where
  // the pitch changes.
  ASSERT_EQ(words.size(), expected_x.size());
  SheetLayout layout = sheet_layout(Paper::letter);
  for (const auto& [text, x] : expected_x) {
    // Must be fatal: words.at below would throw for a text that is not there.
    ASSERT_TRUE(words.contains(text)) << text;
    // The PDF places the glyphs by the font's widths, in whole thousandths of an em, so a long
    // line may drift a few hundredths of a point.
    EXPECT_NEAR(words.at(text).x, layout.left + x * kPrintScale, 0.05) << text;
  }
  EXPECT_NEAR(words.at("EF").y - words.at("A").y, 3 * kLineHeight * kPrintScale, 0.05);
}

// The text of every compressed stream of `pdf` (the pages' content among them), inflated.
std::string inflated_streams(const std::string& pdf) {
  std::string text;
  // The search also stops at the tail of each "endstream". What follows there does not start like
  // zlib data, so inflate gives an error at once and the loop goes on to the next match.
  for (std::size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at)) {
    // Steps over the 7 characters of "stream\n" to the first data byte, which also makes the next
    // search start past this match.
    at += 7;
    z_stream inflater{};
    inflateInit(&inflater);
    // zlib's next_in is not const by default, hence the cast; inflate only reads from it.
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + at));
    // All the rest of the PDF is offered as input, because the compressed data marks its own end
    // and the stream's length need not be read.
    inflater.avail_in = static_cast<uInt>(pdf.size() - at);
    char out[65536];
    int result = Z_OK;
    // Z_OK means there may be more, so the buffer is emptied into text and offered again. The end
    // of the data, an error or a lack of progress each give another result and stop the loop.
    while (result == Z_OK) {
      inflater.next_out = reinterpret_cast<Bytef*>(out);
      inflater.avail_out = sizeof out;
      result = inflate(&inflater, Z_NO_FLUSH);
      text.append(out, sizeof out - inflater.avail_out);
    }
    inflateEnd(&inflater);
  }
  return text;
}

// Glyphs sized to their cells need no position correction between any two characters: each run is
// one string (Tj), never a string broken up by offsets (TJ).
TEST(PdfText, EachRunIsOneStringAtEitherPitch) {
  std::string pdf;
  std::string error;
  ASSERT_EQ(render_pdf_to_memory(parse_printer_stream("Sumforge Demo School\r\n\x1bM45 )3,660   47 )4,716\x1bP\r\n\f"),
                                 Paper::letter, pdf, error),
            RenderStatus::written)
      << error;
  const std::string content = inflated_streams(pdf);
  EXPECT_NE(content.find("(Sumforge Demo School)Tj"), std::string::npos) << content;
  // A lone parenthesis inside a PDF string is written with a backslash, so "45 )3,660" is looked
  // for as "45 \)3,660". The blanks must be in the string too, since a run moved along by offsets
  // would not hold them.
  EXPECT_NE(content.find("(45 \\)3,660   47 \\)4,716)Tj"), std::string::npos) << content;
  EXPECT_EQ(content.find("TJ"), std::string::npos) << content;
}

TEST_F(PdfOutput, PageSizeIsThePapers) {
  EXPECT_NE(run_program("pdfinfo", {render("A\f", Paper::letter).string()}).find("612 x 792 pts (letter)"),
            std::string::npos);
  EXPECT_NE(run_program("pdfinfo", {render("A\f", Paper::a4).string()}).find("(A4)"), std::string::npos);
}

TEST_F(PdfOutput, NoPagesMakeNoFile) {
  std::filesystem::path pdf = scratch_.path() / "empty.pdf";
  std::string error;
  // Line ends with no form feed and no text are not an error: they have a status of their own, and
  // the destination is not even created.
  EXPECT_EQ(render_pdf(parse_printer_stream("\r\n\r\n"), Paper::letter, pdf, error),
            RenderStatus::nothing_to_print);
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A set whose key fills its last page: the pitch codes and line ends after the page's form feed
// feed a sheet that holds nothing.
TEST_F(PdfOutput, PagesWithoutInkAreLeftOut) {
  std::filesystem::path pdf = render(numbered_lines(66) + "\f\r\n\x1bP\r\n\x1bP\r\n\f\r\n");
  EXPECT_EQ(pdf_page_count(pdf), 1);
  std::string error;
  // This model does have pages, ejected by the form feeds, but none with ink, and the outcome for
  // a PDF is the same as with no pages at all.
  EXPECT_EQ(render_pdf(parse_printer_stream("\f\r\n\f"), Paper::letter, scratch_.path() / "blank.pdf", error),
            RenderStatus::nothing_to_print);
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "blank.pdf"));
}

// Sets the variable for the life of the object. The destructor unsets it and does not bring back
// an earlier value, so a test holds one of these at a time.
class SourceDateEpoch {
 public:
  explicit SourceDateEpoch(const char* value) { setenv("SOURCE_DATE_EPOCH", value, 1); }
  ~SourceDateEpoch() { unsetenv("SOURCE_DATE_EPOCH"); }
  SourceDateEpoch(const SourceDateEpoch&) = delete;
  SourceDateEpoch& operator=(const SourceDateEpoch&) = delete;
};

TEST_F(PdfOutput, SameSetAndEpochGiveTheSameFileWithItsTitle) {
  // 1766396280 seconds are 20,444 whole days and 34,680 seconds, which is 09:38:00 UTC on 22
  // December 2025.
  SourceDateEpoch epoch("1766396280");
  std::string error;
  PageModel model = parse_printer_stream("12 / 4 = ___\r\n\f");
  std::vector<std::string> files;
  for (const char* name : {"first.pdf", "second.pdf"}) {
    RenderStatus status =
        render_pdf(model, Paper::letter, scratch_.path() / name, error, {"WHOLE NUMBER DIVISION - SHEET # 235"});
    ASSERT_EQ(status, RenderStatus::written) << error;
    files.push_back(read_file(scratch_.path() / name));
  }
  // The two files have different names, so equal bytes also show that the destination's name does
  // not get into the PDF.
  EXPECT_EQ(files[0], files[1]);
  std::string info = run_program("pdfinfo", {"-isodates", (scratch_.path() / "first.pdf").string()});
  // The run of blanks is pdfinfo's own padding after its labels and is part of the text compared.
  EXPECT_NE(info.find("Title:           WHOLE NUMBER DIVISION - SHEET # 235\n"), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:    2025-12-22T09:38:00Z"), std::string::npos) << info;
}

// A PDF written as it is drawn, to a place that fails part way (a full disk): the failure comes
// back from finish as it was thrown, and nothing more is written after it.
TEST(PdfPageWriterFault, AFailedWriteIsThrownAgainAtTheEnd) {
  struct DiskFull : std::runtime_error {
    DiskFull() : std::runtime_error("disk full") {}
  };
  int writes = 0;
  PdfPageWriter writer(Paper::letter, [&writes](std::string_view) {
    if (++writes == 2) throw DiskFull();
  });
  const PageModel model = parse_printer_stream(numbered_lines(66) + "\f" + numbered_lines(66) + "\f");
  for (const Page& page : model.pages) writer.add(page);
  std::string error;
  EXPECT_THROW(writer.finish({}, error), DiskFull);
  EXPECT_EQ(writes, 2);
}

TEST(PdfDate, FollowsSourceDateEpochWhenItIsSecondsSince1970) {
  // Only a whole string of digits within range counts: a sign, a trailing letter and an empty
  // value all give no date, and so does the last number, which is too big for 64 bits.
  struct Case {
    std::optional<std::string_view> epoch;
    std::optional<std::string> date;
  } cases[] = {
      {"0", "1970-01-01T00:00:00Z"},
      {"1766396280", "2025-12-22T09:38:00Z"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"12x", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_date(c.epoch), c.date) << c.epoch.value_or("unset");
}

TEST_F(PdfOutput, AnUnwritablePlaceFailsAndSaysWhere) {
  std::filesystem::path pdf = scratch_.path() / "no such folder" / "out.pdf";
  std::string error;
  EXPECT_EQ(render_pdf(parse_printer_stream("A\f"), Paper::letter, pdf, error), RenderStatus::failed);
  // The error must carry the whole path, so that the user sees which place was refused.
  EXPECT_NE(error.find(pdf.string()), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A link in the way, even to a device, is replaced as a name and never written through.
TEST_F(PdfOutput, ALinkInTheWayIsReplacedNotWrittenThrough) {
  std::filesystem::path pdf = scratch_.path() / "full.pdf";
  std::filesystem::path pages = scratch_.path() / "pages";
  std::filesystem::create_directory(pages);
  // Linux fails every write to /dev/full with "no space left", so a renderer that followed the
  // link would report failed instead of written.
  std::filesystem::create_symlink("/dev/full", pdf);
  std::filesystem::create_symlink("/dev/full", pages / "page-001.png");
  const PageModel model = parse_printer_stream(std::string(4000, 'A') + "\f");
  std::string error;
  EXPECT_EQ(render_pdf(model, Paper::letter, pdf, error), RenderStatus::written) << error;
  EXPECT_EQ(render_png_pages(model, Paper::letter, pages, error), RenderStatus::written) << error;
  for (const std::filesystem::path& file : {pdf, pages / "page-001.png"}) {
    // symlink_status looks at the name itself; plain status would follow a link and describe its
    // target.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << file;
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

struct PixelBox {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty
  bool empty() const { return right < left; }
};

// The box around the dark pixels of a PNG.
PixelBox dark_box(const std::filesystem::path& png, int& width, int& height) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
  width = cairo_image_surface_get_width(image);
  height = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  // Starts inside out: the first dark pixel wins every min and max and becomes the whole box, and
  // a picture with none stays empty.
  PixelBox box{width, height, -1, -1};
  // An image that did not load has no data, and the check above is not fatal, so the null test is
  // what keeps the loop from reading it.
  for (int y = 0; data != nullptr && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // cairo loads a PNG at 32 bits a pixel. Rows are stride bytes apart, which is not bound to
      // equal width x 4.
      std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      // The low three bytes are the colours, and all must be under 128. Grey edges left by
      // smoothing may fall on either side, hence the 1.5 pixels of slack in the test below.
      if ((pixel & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128 && ((pixel >> 16) & 0xFF) < 128) {
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
      }
    }
  }
  cairo_surface_destroy(image);
  return box;
}

struct PngCase {
  Paper paper;
  int width;
  int height;
};

class PngPages : public testing::TestWithParam<PngCase> {};

TEST_P(PngPages, ShowTheInkWhereThePrinterPutIt) {
  ScratchDirectory scratch;
  std::filesystem::path folder = scratch.path() / "previews";
  // A blank page, then full blocks in columns 41-50 of line 31 at pica.
  std::string stream =
      "\f" + std::string(30, '\n') + std::string(40, ' ') + std::string(10, '\xDB') + "\r\n\f";
  std::string error;
  ASSERT_EQ(render_png_pages(parse_printer_stream(stream), GetParam().paper, folder, error),
            RenderStatus::written)
      << error;
  EXPECT_FALSE(std::filesystem::exists(folder / "page-003.png"));

  int width = 0;
  int height = 0;
  // Unlike the PDF, the pictures keep a blank page, so page-002.png is the model's second page
  // whatever has ink.
  EXPECT_TRUE(dark_box(folder / "page-001.png", width, height).empty());
  PixelBox box = dark_box(folder / "page-002.png", width, height);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);

  SheetLayout layout = sheet_layout(GetParam().paper);
  // Pixels for one unscaled printer point, about 1.33. The sheet's own margins are already in real
  // points, so below they get only the 100/72.
  double pixels = kPreviewDpi / 72 * kPrintScale;
  auto at_x = [&](double x) { return layout.left * kPreviewDpi / 72 + x * pixels; };
  auto at_line = [&](double line) { return layout.top * kPreviewDpi / 72 + line * kLineHeight * pixels; };
  // Column 40 starts at 288 points, the middle of the 8-inch line, so on Letter this comes to 425,
  // half of the picture's 850 pixels.
  EXPECT_NEAR(box.left, at_x(40 * 7.2), 1.5);
  // The box's right edge is inclusive, so one is added to get the edge where the ink stops.
  EXPECT_NEAR(box.right + 1, at_x(50 * 7.2), 1.5);
  EXPECT_GT(box.top, at_line(29.5));
  EXPECT_LT(box.bottom, at_line(31.5));
}

// At 100 pixels to the inch Letter is 850 by 1100. A4 comes to 826.8 by 1169.3, and the expected
// 827 by 1170 count a part of a pixel as a whole one.
INSTANTIATE_TEST_SUITE_P(Papers, PngPages,
                         testing::Values(PngCase{Paper::letter, 850, 1100}, PngCase{Paper::a4, 827, 1170}),
                         [](const testing::TestParamInfo<PngCase>& info) {
                           return info.param.paper == Paper::letter ? "letter" : "a4";
                         });

TEST(PngPagesWithoutInk, MakeNoFolder) {
  ScratchDirectory scratch;
  std::string error;
  // A model with no pages at all, unlike one with blank pages, leaves even the folder unmade.
  EXPECT_EQ(render_png_pages(PageModel{}, Paper::letter, scratch.path() / "previews", error),
            RenderStatus::nothing_to_print);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "previews"));
}

}  // namespace
}  // namespace sumforge
