// A printed set as the journal keeps it. Header only, so that the run-time services can fill one
// and the journal store it, neither taking on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "record/worksheet_parameters.h"

namespace sumforge {

// What draws a practice sheet again, exactly: its description as canonical TOML
// (practice/description_toml.h) and its place in its class set, whose sheets are drawn one after
// another from the set's first seed; and how its pages were set.
struct PracticeSheetSource {
  std::string description;
  std::int64_t first_seed = 0;
  int position = 0;             // from 0, in its class set
  std::string paper = "letter";  // "letter" or "a4"
  bool compact_key = false;     // its key was on the class set's compact key

  bool operator==(const PracticeSheetSource&) const = default;
};

// One printed set: the run's parameters and the bytes the printer got.
struct PrintedSet {
  std::int64_t time = 0;  // when its printing ended, in seconds since 1970
  std::string program;    // the suite program that printed it: "WHOLE", "PTADDSUB" or "PTMULDIV"; "PRACTICE"
  WorksheetParameters parameters;
  std::int64_t seed = 0;
  int sheet = 0;               // the sheet number printed on it
  std::string owner;           // the owner heading, code page 437
  std::string destination;     // where it went, as the destination names it
  std::string printed;         // every byte the printer got
  std::size_t key_offset = 0;  // where in `printed` the answer key begins; its size when none was printed
  bool finished = true;        // false when a fault ended the printing
  std::string teacher = {};    // the account that made it on the page; empty when made at the terminal or by make
  std::string fault = {};      // what ended an unfinished set, when known
  // For a practice sheet (program "PRACTICE"), which keeps no printer bytes: what draws it again.
  std::optional<PracticeSheetSource> practice = {};
  // Its sheet code (journal/sheet_code.h), printed on a practice sheet and drawn before it; empty
  // for the journal to draw one as it records the set.
  std::string code = {};

  bool operator==(const PrintedSet&) const = default;
};

}  // namespace sumforge
