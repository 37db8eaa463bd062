// The parts of a printed set, each able to go out on its own: a part taken out of its set starts
// in the pitch its set has the printer in at that point. A division set, for one, switches to 12
// characters per inch (ESC M) in its worksheet and stays there into its key, so a key printed
// alone needs that ESC M before it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "printout/printer_stream.h"
#include "record/printed_set.h"

namespace sumforge {

enum class SetPart { whole_set, worksheet, key };

// The pitch the printer is in after `bytes` when it was in `start` before them.
Pitch pitch_after(std::string_view bytes, Pitch start);

// The bytes of `part` of the set `printed`, whose answer key begins at `key_offset`, for a printer
// that is in `printer_pitch`: led by the pitch code of the part's first character when the
// printer is in the other pitch. A set starts at pica (10 per inch).
std::string printed_part(std::string_view printed, std::size_t key_offset, SetPart part, Pitch printer_pitch);

// Whether the journal's `set` has `part` whole, to print again: every part of a finished set; of an
// unfinished one, its worksheet alone, once its key had begun. The page's reprints and the command
// line's follow this one rule.
bool part_printed_whole(const PrintedSet& set, SetPart part);

// What puts a printer in `pitch` back to pica (10 per inch), as a printed set leaves it for the
// next: the code on a line of its own, or nothing when it is at pica already.
std::string back_to_pica(Pitch pitch);

}  // namespace sumforge
