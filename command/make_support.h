// What `make` and `make practice` share: their destinations as SUMFORGE_PRINTER names them, checked
// before anything is made, held until every file of a run is done, then named together; and the
// listing of the sheets made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "practice/drawn_sheet.h"
#include "printout/page_renderer.h"
#include "runtime/file_writer.h"
#include "runtime/printer_destination.h"
#include "service/set_size.h"

namespace sumforge {

// What `make` and `make practice` both take, given before the word `practice` or after it: how many
// sheets, their seed and heading, and where they go on what paper.
struct MadeSetOutput {
  int copies = 1;
  std::optional<std::string> seed;
  std::optional<std::string> owner;
  std::string destination;
  std::optional<std::string> keys_destination;
  std::optional<std::string> paper;
};

// A destination as SUMFORGE_PRINTER names one; empty, a new PDF here, named after `make`. One that
// cannot work is refused before anything is made (UsageRefusal), naming its option. Its files wait
// for publish_together.
std::unique_ptr<PrinterDestination> open_destination(std::string_view option, const std::string& name,
                                                     const std::optional<std::string>& paper);

// Sends one job of printer bytes under the title; gives where it went.
std::string print_stream(PrinterDestination& destination, const std::string& title, const std::string& bytes);

// Runs `step` with the break signals (INT, TERM, HUP, QUIT) held off, so that a signal takes effect
// only once it is done.
void with_breaks_held(const std::function<void()>& step);

// Where publish_and_journal named the files, and the journal's fault when it could not keep them.
struct Published {
  std::string sheets;
  std::string keys;  // empty without a destination of their own
  std::optional<std::string> journal_fault;
};
// Names the held files of both destinations, then keeps them in the journal by `journal`, given
// where they went ("SHEETS", or "SHEETS (keys: KEYS)"), all with the break signals held off: a
// signal ends make with both files named and journaled or, before this, with neither. A
// JournalError from `journal` is the fault given back, the files being named all the same.
Published publish_and_journal(PrinterDestination& sheets, PrinterDestination* keys,
                              const std::function<void(const std::string& destination)>& journal);

// Whether the two destinations are one file, by any of its names: the keys would then replace or
// follow the sheets there.
bool same_destination(const std::string& first, const std::string& second);

// Warns on `errors` of a set past the size the page makes ("sumforge: warning: a large set: ..."),
// which is made all the same.
void warn_of_large_set(const SetSize& size, std::ostream& errors);

// The dump's file (--dump FILE.json), made now, so that it is checked before anything is made;
// named at the end, when its writer commits. None for an empty path.
struct DumpFile {
  std::unique_ptr<WriteFolder> folder;
  std::unique_ptr<FileWriter> writer;
};
DumpFile open_dump(const std::string& path);
// What the dump holds: the sheets drawn, each problem with the boxes of its answer's digits on the
// pupils' pages printed on `paper`.
std::string practice_dump(const std::vector<practice::DrawnSheet>& sheets, Paper paper);

// Each sheet made, by set: "SET    SHEET  SEED" and a line a sheet.
struct MadeSheet {
  int sheet = 0;
  std::int64_t seed = 0;
};
std::string sheet_table(const std::vector<MadeSheet>& sheets);

}  // namespace sumforge
