// A printed set as the journal keeps it. Header only, so that the run-time services can fill one
// and the journal store it, neither taking on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "record/worksheet_parameters.h"

namespace sumforge {

// One printed set: the run's parameters and the bytes the printer got.
struct PrintedSet {
  std::int64_t time = 0;  // when its printing ended, in seconds since 1970
  std::string program;    // the suite program that printed it: "WHOLE", "PTADDSUB" or "PTMULDIV"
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

  bool operator==(const PrintedSet&) const = default;
};

}  // namespace sumforge
