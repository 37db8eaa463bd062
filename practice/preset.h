// Practice presets: descriptions kept under a name, each tagged with its curriculum, the grade or
// year in it and the objective it serves. A preset is a description's TOML
// (practice/description_toml.h) with a [preset] table (see practice/presets/README.md):
//
//   [preset]
//   name = "y3-column-addition-carrying"   # as --preset takes it
//   curriculum = "england"                 # or "us", which it is when not given
//   year = 3                               # England's year; a US preset gives its grade instead
//   objective = "England Year 3: column addition of three-digit numbers, with carrying"
//
// The shipped library is practice/presets/NAME.toml, held in the binary (made at build time).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "practice/description.h"

namespace sumforge::practice {

inline constexpr int kHighestGrade = 12;
inline constexpr int kHighestYear = 13;
inline constexpr std::size_t kLongestPresetName = 40;

// The curricula presets are listed by, in their listing's order: US grades (0 kindergarten to 12),
// England's years (0 Reception to 13).
enum class Curriculum { us, england };

struct Preset {
  std::string name;
  int grade = 0;  // the US grade, or England's year
  std::string objective;
  Description description;
  Curriculum curriculum = Curriculum::us;

  bool operator==(const Preset&) const = default;
};

struct PresetReading {
  std::optional<Preset> preset;
  std::string error;  // "y3.toml line 3: preset, grade: must be 0 to 12"
};

// The preset in the text, or why it is not one.
PresetReading read_preset(std::string_view text, std::string_view source_name);

// The preset's canonical text: its description's, with the [preset] table.
std::string preset_toml(const Preset& preset);

// Why the name cannot be a preset's, or empty: 1 to 40 letters, digits, '-' and '_', a letter or a
// digit first.
std::string preset_name_problem(std::string_view name);

// A shipped preset's file: its name (the file's, without .toml) and its text.
struct PresetFile {
  std::string_view name;
  std::string_view text;
};

// The files of practice/presets/, by name.
std::span<const PresetFile> shipped_preset_files();

// The shipped presets, read, by name. A file that does not read is a fault of the build (its test
// says which).
std::vector<Preset> shipped_presets();

// "us", "england": as [preset] and `sumforge presets --curriculum` write them.
std::string_view curriculum_name(Curriculum curriculum);
std::optional<Curriculum> named_curriculum(std::string_view name);
// "US grades", "England years": the heading the presets of the curriculum are listed under.
std::string curriculum_heading(Curriculum curriculum);

// "Grade 3", "Kindergarten"; "Year 3", "Reception".
std::string grade_text(Curriculum curriculum, int grade);

}  // namespace sumforge::practice
