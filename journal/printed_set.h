// A printed set as the journal keeps it. Header only, so that the run-time services can fill one
// without taking on the journal's storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sumforge {

// One printed set: the run's parameters and the bytes the printer got.
struct PrintedSet {
  std::int64_t time = 0;  // when its printing ended, in seconds since 1970
  std::string program;    // "WHOLE", "PTADDSUB", "PTMULDIV" or "make"
  std::string operation;  // "add", "subtract", "multiply" or "divide"
  int first_digits = 0;   // D1
  int second_digits = 0;  // D2
  int places = 0;         // decimal places; 0 for whole numbers
  int problems = 0;
  std::int64_t seed = 0;
  int sheet = 0;               // the sheet number printed on it
  std::string owner;           // the owner heading, code page 437
  std::string destination;     // where it went, as the destination names it
  std::string printed;         // every byte the printer got
  std::size_t key_offset = 0;  // where in `printed` the answer key begins; its size when none was printed
  bool finished = true;        // false when a fault ended the printing
  std::string teacher = {};    // the account that made it on the page; empty when made at the terminal or by make

  bool operator==(const PrintedSet&) const = default;
};

}  // namespace sumforge
