// Class sets: one exercise as K different sheets, each byte for byte a sheet that its worksheet
// program prints interactively with the same answers and SUMFORGE_SEED set to the set's seed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/engine.h"
#include "journal/journal.h"

namespace sumforge {

inline constexpr frame::Range kCopies{1, 500};

// What a class set is asked for, as `sumforge make` and the web page take it.
struct ClassSetOrder {
  bool decimals = false;  // the decimal programs, else whole numbers
  frame::WorksheetParameters parameters;
  int copies = 1;
  std::int64_t seed = 0;
  std::string owner_heading;
  std::string teacher;  // the account that asked for it on the page; empty at the command line
};

// The worksheet program that prints the order's sets: WHOLE, PTADDSUB, or PTMULDIV for decimal
// multiplication and division.
const frame::WorksheetProgram& program_for(const ClassSetOrder& order);

// The order's values that the program's questions would not accept.
enum class OrderField { first_digits, second_digits, decimal_places, problem_count, copies };
struct OrderRefusal {
  OrderField field;
  std::string allowed;  // what the field takes, as "2 to 4"
};
// The first refused value, in the order above; none when the order can be made. Whole numbers take
// no decimal places (0).
std::optional<OrderRefusal> refusal(const ClassSetOrder& order);

struct ClassSetSheet {
  std::int64_t seed = 0;
  frame::HeadlessSet set;
};

// The order's sets: set 1 from the order's seed, each next one from the next seed whose sheet
// number no set before it has. Throws RuntimeFault when the seeds run out.
std::vector<ClassSetSheet> make_class_set(const ClassSetOrder& order);

// The printer streams of a class set: the worksheets of sets 1 to K, then their keys in the same
// order; or, with keys apart, the keys in a stream of their own. Every part starts in the pitch its
// own set has the printer in at that point, and each stream ends with the printer at 10 characters
// per inch, as a set printed alone leaves it.
struct ClassSetStreams {
  std::string worksheets;  // with the keys behind them unless they are apart
  std::string keys;        // empty unless apart
};
ClassSetStreams class_set_streams(const std::vector<ClassSetSheet>& sheets, bool keys_apart);

// The document title of a PDF holding these sets (see frame::document_title).
std::string class_set_title(const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                            std::string_view label = {});

// The seed of set 1 when none is given: the clock's seconds since midnight, as the programs take
// it when SUMFORGE_SEED is unset.
std::int64_t clock_seed();

// The owner heading the programs would print in the current folder: CDE.DAT's owner line from its
// 9th character on, or empty when there is no CDE.DAT. Throws RuntimeFault when it cannot be read.
std::string owner_heading_here();

// Records every set of the class set in `journal`, each as the program that prints it, sent to
// `destination`. Throws JournalError.
void journal_class_set(Journal& journal, const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                       const std::string& destination);

// The worksheet program of that name (WHOLE, PTADDSUB, PTMULDIV); none for any other.
const frame::WorksheetProgram* worksheet_program_named(std::string_view name);

}  // namespace sumforge
