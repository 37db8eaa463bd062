// Class sets: one exercise as K different sheets, each byte for byte a sheet that its worksheet
// program prints interactively with the same answers and SUMFORGE_SEED set to the set's seed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/engine.h"
#include "journal/journal.h"
#include "service/class_set_order.h"

namespace sumforge {

struct ClassSetSheet {
  std::int64_t seed = 0;
  frame::HeadlessSet set;
};

// The order's sets: set 1 from the order's seed (0 when it has none), each next one from the next seed whose sheet
// number no set before it has. Throws RuntimeFault when the seeds run out.
std::vector<ClassSetSheet> make_class_set(const ClassSetOrder& order);
// The order's sets from these seeds, set 1 from the first (the order's own seed is not used).
std::vector<ClassSetSheet> make_class_set(const ClassSetOrder& order, std::span<const std::int64_t> seeds);

// Where the seeds of a class set made without a seed are looked for: above the clock's seeds (the
// seconds of a day) and those a teacher would pick.
inline constexpr std::int64_t kFreshSeedsLow = 1'000'000;
inline constexpr std::int64_t kFreshSeedsHigh = 999'999'999'999;
// A start for fresh_seeds(), at random, so that two class sets made at once look at different seeds.
std::int64_t random_fresh_start();
// The seeds of a class set made without a seed: seeds from `start` on that the journal has never
// printed, so that no sheet of it is one printed before. Of the sheet numbers they give, the set
// takes those unused longest across the journal (those never used first), as far as the seeds
// looked at allow: a few hundred, and a few more for each copy. One seed a sheet number; set 1
// takes the sheet number unused longest. With no journal, the first different sheet numbers.
// The seeds are reserved in the journal as they are chosen (see Journal::reserve_seeds), so that
// class sets made at once by any program share no sheet number: journal_class_set ends the
// reservation, and so does Journal::release_seeds for a set given up.
// Throws JournalError when the journal cannot be read, RuntimeFault when the seeds run out.
std::vector<std::int64_t> fresh_seeds(const ClassSetOrder& order, Journal* journal, std::int64_t start);

// Where fresh_seeds starts, with the sheet numbers of the seeds it looks at first worked out
// beforehand: a server works them out before it takes its journal, which it then holds for the
// choice alone.
struct SeedsAhead {
  std::int64_t start = 0;
  std::vector<int> sheets;  // of the seeds start, start + 1, ...
};
SeedsAhead seeds_ahead(const ClassSetOrder& order, std::int64_t start);
std::vector<std::int64_t> fresh_seeds(const ClassSetOrder& order, Journal* journal, const SeedsAhead& ahead);

// The printer streams of a class set: the worksheets of sets 1 to K, then their keys in the same
// order; or, with keys apart, the keys in a stream of their own. Every part starts in the pitch its
// own set has the printer in at that point, and each stream ends with the printer at 10 characters
// per inch, as a set printed alone leaves it.
struct ClassSetStreams {
  std::string worksheets;  // with the keys behind them unless they are apart
  std::string keys;        // empty unless apart
};
ClassSetStreams class_set_streams(const std::vector<ClassSetSheet>& sheets, bool keys_apart);

// The same streams a set's part at a time, handed to `send` in order (`key_stream` true for the
// keys' stream, only when they are apart), so that a large class set is never held as a whole
// stream as well as its sets.
using StreamPieces = std::function<void(bool key_stream, std::string_view bytes)>;
void send_class_set_streams(const std::vector<ClassSetSheet>& sheets, bool keys_apart, const StreamPieces& send);

// The document title of a PDF holding these sets (see frame::document_title).
std::string class_set_title(const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                            std::string_view label = {});

// The document title of a journaled set's worksheet or key printed again, "ANSWER KEY - WHOLE
// NUMBER DIVISION - SHEET # 235"; empty for a set that no program of the catalogue printed.
std::string reprinted_title(const PrintedSet& set, bool key);

// The owner heading the programs would print in the current folder: CDE.DAT's owner line from its
// 9th character on, or empty when there is no CDE.DAT. Throws RuntimeFault when it cannot be read.
std::string owner_heading_here();

// Records every set of the class set in `journal`, each as the program that prints it, sent to
// `destination`. Throws JournalError.
void journal_class_set(Journal& journal, const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                       const std::string& destination);

}  // namespace sumforge
