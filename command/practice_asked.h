// What `sumforge make practice` was asked to make: its options, and the practice sheet's description
// they give, from one section on the command line, a description file, a preset or a sheet made
// before, with the scaffolds and the keys' working laid over it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "command/make_support.h"
#include "journal/journal.h"
#include "practice/description.h"
#include "service/practice_set.h"

namespace sumforge {

struct PracticeOptions : MadeSetOutput {
  // One section on the command line: an operation, or a problem kind and its word ("missing add").
  std::string operation;
  std::string kind_word;
  // The options of the kinds' settings that no operation has, by setting.
  std::map<std::string, std::string, std::less<>> kind_options;
  std::string first;
  std::string second;
  std::optional<int> problems;
  std::optional<int> places;
  std::string regroup;
  std::string carry;
  std::string remainders;
  std::string trivial;
  std::string layout;
  bool grid = false;
  std::string title;
  // Or a whole description.
  std::string sheet_file;
  std::string preset;
  std::optional<int> like;
  std::string on;
  // What is made of it, with make's own output options.
  std::string size;
  // The scaffolds, over every section they go over, and the keys' working.
  std::string boxes;
  std::string carry_boxes;
  std::string place_value;
  bool worked_keys = false;
  std::string language;
  std::string decimal;
  bool compact_keys = false;
  std::string dump;
  std::optional<std::string> save_preset;
  bool force = false;
  std::optional<int> grade;
  std::string objective;
};

struct Asked {
  practice::Description description;
  std::optional<ListedPreset> preset;
};

// The description the options ask for, refused (UsageRefusal) where they do not give one.
Asked asked_description(const PracticeOptions& options, Journal* journal);

}  // namespace sumforge
