// The pages a line printer makes of the bytes the programs send it, as a plain model: which text
// went on which line of which page, and where along the line. No drawing here; page_renderer.h
// turns the model into PDF and PNG.
//
// The printer, as the programs use it:
//   CR        returns the head to the left margin.
//   LF        feeds the paper one line (1/6 inch); the head keeps its place along the line.
//   FF        ejects the page in the printer and returns the head; the next page starts at line 0.
//   ESC M     12 characters per inch from the next character on; ESC P, 10 (the power-on pitch).
//   ESC x     for any other byte x: both bytes are skipped. An ESC as the stream's last byte too.
//   0-31      any other control byte is skipped.
//   32-255    a code-page-437 character, printed at the head, which then moves one column at the
//             pitch in force. A character that would pass the 8-inch line starts a new line first,
//             as the printer's automatic line feed does.
//
// Pages are 66 lines (11 inches) of continuous paper. Feeding past line 65 fills the page; the next
// FF, line feed or character ejects it. A FF then does nothing more (66 lines and a FF make one
// page, not a page and a blank one); a line feed or a character goes on to the next page.
// A FF as the first byte ejects one blank sheet, and so does each FF at the top of an untouched
// page. At the end of the stream the page still in the printer is kept when it has ink on it; when
// it holds only line feeds, carriage returns or blanks it is dropped, as nobody tears off an empty
// sheet (the suite ends each printed set with a FF, so this only tidies streams cut short).
//
// Memory is bounded whatever the stream: only the first kLineLimit characters of a line (the
// bytes between two line feeds or form feeds, overprinted ones too) are printed, and the rest of
// the line is read and dropped, as the suite reads a CDE.DAT item; and a stream that would hold more
// than kPageLimit pages, kCharacterLimit characters or kRunLimit runs is too large: the parser
// takes nothing more and says so (too_large).
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge {

// Characters per inch: pica 10, elite 12.
enum class Pitch { pica, elite };

inline constexpr int kLinesPerPage = 66;
inline constexpr double kLineHeight = 12.0;                         // points: 6 lines per inch
inline constexpr double kPageHeight = kLinesPerPage * kLineHeight;  // 792 points, 11 inches
inline constexpr double kLineWidth = 576.0;                         // points: the 8-inch printable line

// The width of one column in points: 7.2 at pica, 6 at elite.
double column_width(Pitch pitch);

// Characters printed side by side at one pitch. Blanks between characters are kept; blanks before
// the first and after the last are not (they leave no ink), so `x` is where the ink starts.
struct TextRun {
  int line = 0;  // 0 to 65 from the top of the page
  double x = 0;  // points from the left margin to the first character's cell
  Pitch pitch = Pitch::pica;
  std::string text;  // code page 437, bytes 32-255

  bool operator==(const TextRun&) const = default;
};

struct Page {
  std::vector<TextRun> runs;  // in the order printed; a run printed over another is kept as well

  bool operator==(const Page&) const = default;
};

struct PageModel {
  std::vector<Page> pages;

  bool operator==(const PageModel&) const = default;
};

// Reads a printer stream in pieces of any size, as the bytes arrive.
class PrinterStreamParser {
 public:
  static constexpr int kLineLimit = 4096;
  static constexpr std::size_t kPageLimit = 50'000;
  static constexpr std::size_t kCharacterLimit = 32'000'000;
  static constexpr std::size_t kRunLimit = 1'000'000;

  void feed(std::string_view bytes);
  // The pages ejected since the last call, so that a long stream can be drawn as it arrives with
  // only a page or so held at once; finish then gives only the pages after them.
  std::vector<Page> take_ejected_pages();
  // Ends the stream and gives its pages; the parser then starts afresh, as a printer at power-on.
  PageModel finish();
  // The pitch in force after the bytes fed so far (pica at power-on).
  Pitch pitch() const { return pitch_; }
  // Why the stream fed so far is more than one printout may hold ("more than 50000 pages"), or
  // empty while it is not. The pages up to that point are kept; nothing more is taken.
  const std::string& too_large() const { return too_large_; }

 private:
  void take(unsigned char byte);
  void print(unsigned char byte);
  void line_feed();
  void start_next_page();
  void end_run();

  PageModel model_;
  Page page_;
  int line_ = 0;  // kLinesPerPage when the page is full and waits to be ejected
  int head_ = 0;  // in 1/60 inch, from the left margin
  Pitch pitch_ = Pitch::pica;
  bool after_escape_ = false;
  bool in_run_ = false;  // the last run of page_ may still grow
  int blanks_after_run_ = 0;
  int line_characters_ = 0;  // characters of the line so far, up to kLineLimit
  std::size_t pages_ = 0;
  std::size_t characters_ = 0;
  std::size_t runs_ = 0;
  std::string too_large_;
};

PageModel parse_printer_stream(std::string_view bytes);

// The pages of the stream `in` holds, read in pieces as sumforge-print reads its input. None when
// the stream is more than one printout may hold (`too_large` then says why, and the rest is not
// read) or when it cannot be read (`in` is then short of its end).
std::optional<PageModel> read_printer_stream(std::istream& in, std::string& too_large);

}  // namespace sumforge
