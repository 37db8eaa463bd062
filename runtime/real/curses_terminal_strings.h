// What the terminal is sent that depends only on the terminal database's strings and on what the
// terminal answers, apart from curses: the glyphs of a terminal without Unicode, and the palette's
// questions and its restoring.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace sumforge {

// How a code-page-437 character shows on a terminal without Unicode: a line or block from the
// terminal's line-drawing set where its type has both the set (terminfo's `acsc`) and the string
// that switches to it (`smacs`, `has_switch`); otherwise "+", "-", "|", ":" or "#"; printable ASCII
// as it is; anything else "?".
struct NarrowGlyph {
  char character = '?';
  bool line_drawing = false;  // `character` is to be shown from the line-drawing set
};
NarrowGlyph narrow_glyph(std::uint8_t character, std::string_view acsc, bool has_switch);

// Whether the terminal sets its colours as xterm does (its `initc` is OSC 4), and so also takes
// OSC 104 with a colour's number and answers OSC 4 questions.
bool sets_colours_as_xterm(std::string_view initc);

// The questions for the values of `colours` (OSC 4;N;?), followed by a request for the terminal's
// attributes (DA1), which every terminal answers and so marks the end of the answers.
std::string palette_questions(std::span<const int> colours);

// What came back for palette_questions.
struct PaletteAnswers {
  std::map<int, std::string> colours;  // a colour's number and its value as the terminal gave it
  bool complete = false;               // the attributes' answer came: no more answers will come
  std::string other;                   // the bytes that were no answer (keys typed meanwhile)
};
// Reads the bytes the terminal sent. An answer cut short at the end is left out of `other`, and a
// value other than "rgb:" and three parts of one to four hex digits is not kept.
PaletteAnswers read_palette_answers(std::string_view bytes);

// The strings that give the terminal its colours back: `reset_all` (terminfo's `oc`), and for a
// terminal that sets colours as xterm does, OSC 104 for each colour of `changed` whose value was not
// found (some terminals ignore the reset without a number), and each value found set again as it was.
std::string palette_restoring(std::string_view reset_all, bool as_xterm, std::span<const int> changed,
                              const std::map<int, std::string>& found);

}  // namespace sumforge
