// An independent check of drawn practice sheets: each problem's digits are read back and every
// rule of its section worked out again column by column, without the draw's own counting.
#pragma once

#include <string>
#include <vector>

#include "practice/description.h"
#include "practice/drawn_sheet.h"

namespace sumforge::practice::testing {

// What is wrong with one problem under the section's rules (none when it keeps them all): the
// operation, places, ranges and digit counts, the exact answer and remainder, trivial problems,
// and regrouping or carrying counted column by column.
std::vector<std::string> problem_faults(const Section& section, const Problem& problem);

// The problem's identity for repeats: its operation and operands, in order of size where the
// operation commutes; a kind's problem, its kind and text.
std::string problem_identity(const Problem& problem);

// The facts a drill's settings allow, listed by the checker from the settings alone (a times fact
// with its smaller factor first).
std::vector<Problem> listed_pool(const Drill& drill);

// Whether some `facts` (identities of a drill's pool, different) can be counted for the quotas,
// each for one table it belongs to, so that every quota is met: for every set of the quotas'
// tables, the facts belonging to one of them at least are as many as those quotas ask together.
bool quotas_met(const Drill& drill, const std::vector<Problem>& facts);

// What is wrong with a sheet: its sections and their mix of operations, every problem (a kind's
// by the kind's own check), a repeat, a sheet number outside 0-999. For a drill: each fact in the pool and exact, the sheet's size,
// the quotas, and no repeat (order once) or every fact once before any repeats and none twice
// running (order cycle).
std::vector<std::string> sheet_faults(const Description& description, const DrawnSheet& sheet);

// The sheets' faults, and a sheet number or problem that repeats within the set; `room_for_all`
// says the settings allow every sheet different problems, so that none may repeat at all.
std::vector<std::string> class_set_faults(const Description& description, const std::vector<DrawnSheet>& sheets,
                                          bool room_for_all);

}  // namespace sumforge::practice::testing
