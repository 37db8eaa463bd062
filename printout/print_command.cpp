/*
 * Turns a saved printer stream into a PDF, page pictures or both, and reports the outcome as an
 * exit status. Control runs one way: arguments and the paper setting fill a Request, the input
 * becomes a PageModel, and the renderers write from that model. Helpers hand back problems as
 * text, which run_print_command prefixes with the program name and prints to the error stream.
 * Arguments are settled before the input is opened, and the model is built before an output is
 * touched.
 */
#include "printout/print_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "printout/page_renderer.h"
#include "printout/printer_stream.h"

namespace sumforge {

namespace {

constexpr std::string_view kProgram = "sumforge-print";

constexpr std::string_view kUsage =
    "Usage: sumforge-print [--paper letter|a4] [--png DIR] IN.PRN [OUT.pdf]\n"
    "\n"
    "Prints a file of the bytes the Sumforge programs send to their line printer as the pages\n"
    "that printer would have printed: OUT.pdf gets one PDF page for each printed page, and\n"
    "--png DIR a picture of each page (DIR/page-001.png, DIR/page-002.png, ...).\n"
    "At least one of OUT.pdf and --png is needed.\n"
    "\n"
    "  --paper NAME  the paper: letter (the default) or a4. The setting SUMFORGE_PAPER,\n"
    "                when set, gives the default instead.\n"
    "  --png DIR     write 100-dpi PNG pictures of the pages into DIR, made when missing.\n"
    "  --help        show this text.\n"
    "\n"
    "Exit status: 0 when the pages were written, and when the file prints nothing (which is\n"
    "said, and no file is written); 1 when the input cannot be read or an output cannot be\n"
    "written; 2 for wrong arguments.\n";

// At least one of pdf and png_directory is set once read_options succeeds; paper holds Letter
// until the setting or the option replaces it.
struct Request {
  std::filesystem::path input;
  std::optional<std::filesystem::path> pdf;
  std::optional<std::filesystem::path> png_directory;
  Paper paper = Paper::letter;
};

// The paper SUMFORGE_PAPER names, or what is wrong with it.
std::optional<std::string> read_paper_setting(std::optional<std::string_view> paper_setting, Request& request) {
  // An empty setting counts as unset, leaving the paper already in the request.
  if (!paper_setting || paper_setting->empty()) return std::nullopt;
  auto paper = paper_from_name(*paper_setting);
  if (!paper) return "SUMFORGE_PAPER is \"" + std::string(*paper_setting) + "\": not letter or a4";
  request.paper = *paper;
  return std::nullopt;
}

// The options as CLI11 reads them. Its own help text and messages give way to the command's.
struct Options {
  CLI::App app{"", std::string(kProgram)};
  // CLI11 keeps references to these members and fills them during parse, so the object must stay
  // in place from construction until then.
  std::optional<std::string> paper;
  std::optional<std::string> png_directory;
  std::vector<std::string> files;

  Options() {
    app.set_help_flag("--help");
    // Unknown options are gathered in remaining() instead of throwing, so read_options can word
    // the message itself.
    app.allow_extras();
    // With TakeLast a repeated option is no error: --paper a4 --paper letter gives Letter.
    app.add_option("--paper", paper)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--png", png_directory)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("files", files);
  }
};

// Fills `request` from options already read, or says what is wrong with them.
std::optional<std::string> read_options(const Options& options, Request& request) {
  for (const std::string& extra : options.app.remaining()) {
    if (extra.size() > 1 && extra.starts_with('-')) return "unknown option " + extra;
  }
  if (options.paper) {
    auto paper = paper_from_name(*options.paper);
    if (!paper) return "unknown paper \"" + *options.paper + "\": letter or a4";
    request.paper = *paper;
  }
  if (options.png_directory) request.png_directory = *options.png_directory;
  const std::vector<std::string>& files = options.files;
  if (files.empty()) return "no input file";
  if (files.size() > 2) return "too many files: one input and one PDF";
  request.input = files[0];
  if (files.size() == 2) request.pdf = files[1];
  if (!request.pdf && !request.png_directory) return "no output: give OUT.pdf or --png DIR";
  return std::nullopt;
}

// Fills `request`, or says what is wrong with the arguments; nullopt in `request` for --help.
std::optional<std::string> read_arguments(std::span<const std::string> arguments,
                                          std::optional<std::string_view> paper_setting,
                                          std::optional<Request>& request) {
  Options options;
  // CLI11 reads the arguments from the last to the first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    // Parsing comes first, so --help is answered even when SUMFORGE_PAPER holds a bad name.
    options.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    request.reset();
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    // A value missing: CLI11 names the option first ("--paper: 1 required TEXT missing").
    const std::string message = error.what();
    // For the example above this gives "--paper needs a value"; text without leading dashes passes
    // unchanged.
    return message.starts_with("--") ? message.substr(0, message.find(':')) + " needs a value" : message;
  }
  // The order makes the option win: a setting of letter followed by --paper a4 ends as A4. A bad
  // setting is still refused when --paper is given. Both calls need request to hold a value, which
  // the caller provides.
  if (auto wrong = read_paper_setting(paper_setting, *request)) return wrong;
  return read_options(options, *request);
}

// The pages of the printer stream in `file`, or what kept it from being read.
std::optional<PageModel> read_pages(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::string too_large;
  std::optional<PageModel> model = read_printer_stream(in, too_large);
  // An oversized stream is told apart first because errno does not describe it; errno explains
  // only a failed open or read.
  if (!too_large.empty()) {
    error = file.string() + " is too large to print: " + too_large;
  } else if (!model) {
    error = "cannot read " + file.string() + ": " + std::strerror(errno);
  }
  return model;
}

}  // namespace

int run_print_command(std::span<const std::string> arguments, std::optional<std::string_view> paper_setting,
                      std::ostream& out, std::ostream& errors) {
  // Starts with a Request inside, so that an empty optional afterwards can mean only --help.
  std::optional<Request> arguments_read = Request{};
  if (auto wrong = read_arguments(arguments, paper_setting, arguments_read)) {
    errors << kProgram << ": " << *wrong << "\n"
           << "Try 'sumforge-print --help'.\n";
    return kExitBadArguments;
  }
  if (!arguments_read) {
    out << kUsage;
    return kExitWritten;
  }
  const Request& request = *arguments_read;
  std::string error;
  auto model = read_pages(request.input, error);
  if (!model) {
    errors << kProgram << ": " << error << "\n";
    return kExitFailed;
  }
  // Looks at runs and not at the page count, since a page may hold none. This precedes rendering
  // so that a blank stream makes no file or folder.
  const bool inked = std::any_of(model->pages.begin(), model->pages.end(), [](const Page& page) { return !page.runs.empty(); });
  if (!inked) {
    out << kProgram << ": " << request.input.string() << ": nothing to print, no file written\n";
    return kExitWritten;
  }
  if (request.pdf && render_pdf(*model, request.paper, *request.pdf, error) != RenderStatus::written) {
    errors << kProgram << ": " << error << "\n";
    return kExitFailed;
  }
  // Reached only when the PDF was written or not asked for; a failure here leaves that PDF in
  // place.
  if (request.png_directory &&
      render_png_pages(*model, request.paper, *request.png_directory, error) != RenderStatus::written) {
    errors << kProgram << ": " << error << "\n";
    return kExitFailed;
  }
  return kExitWritten;
}

}  // namespace sumforge
