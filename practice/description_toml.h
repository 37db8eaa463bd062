// A practice sheet's description as TOML text, read with toml++ and written back canonically: the
// text written for a description reads back as that description, and writing it again gives the
// same bytes, so that the journal's copy of a sheet's description reprints it exactly.
//
//   decimal = "comma"         # or "point": 3,75 or 3.75; left out, the maker's locale says
//   kind = "arithmetic"
//   language = "de"           # the sheet's words: en, de, fr, es, nl; left out, the locale's
//   size = "large"
//   title = "Column addition"
//
//   [[section]]
//   first = 3                 # exactly 3 digits; or a range, "100-999" ("1.50-9.75" at 2 places)
//   instruction = "Add."
//   layout = "vertical"       # or "horizontal"
//   operation = "add"         # add, subtract, multiply, divide, or a list of them: a mix
//   places = 0
//   problems = 30
//   regroup = "all"           # any, none, some, all, across-zeros (add and subtract)
//   second = 3
//   trivial = false           # whether x0, x1, +0 and equal operands may come
//
// Multiplication takes `carry` (any, yes, no) and division `remainders` (true or false); both take
// `grid` (squared paper).
//
// The scaffolds, each "never" (left out), "when-regrouping" or "always"; carry boxes and
// place-value headers go over vertical problems:
//
//   boxes = "digits"          # a box for each digit of the answer and its working ("digits": always)
//   carry_boxes = "always"    # over the columns: carries, or in subtraction borrows
//   place_value = "when-regrouping"  # the columns' names, Th H T O . t h
//
// `worked_keys = true` beside the title: the keys show the written methods' working.
//
// A fact drill has a [drill] table in place of the sections:
//
//   kind = "drill"
//
//   [drill]
//   facts = "0-12"            # the other factor (within 0-12), or the part of a bond shown
//   instruction = "Work down the columns."
//   order = "once"            # each fact at most once; cycle: every fact once before any repeats
//   pool = "times"            # or "bonds", which take `totals` (2 to 20) and `form`
//   problems = 100            # 20, 25, 30, 60 or 100
//   quota = { 12 = 2, 7 = 3 } # at least 3 facts of the 7 table and 2 of the 12; order once
//   tables = "2-12"           # a run, or a list [2, 5, 10], or one number
//
// Bonds are `form = "missing"` ("7 + ___ = 10") or "subtract" ("10 - 7 = ___").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "practice/description.h"

namespace sumforge::practice {

// The description, or why the text is not one: "sheet.toml line 7: section 2, regroup:
// across-zeros applies to subtract alone".
struct DescriptionReading {
  std::optional<Description> description;
  std::string error;
};

DescriptionReading read_description(std::string_view text, std::string_view source_name);

// The canonical text: every key that applies, in the order toml++ writes a table (by name).
std::string description_toml(const Description& description);

}  // namespace sumforge::practice
