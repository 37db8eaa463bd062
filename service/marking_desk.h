// Scans marked from the page: each upload marked by sumforge-mark, the program the command runs
// too (the server never loads the scan libraries), in a private folder of its own that holds the
// scans while they are read and the proposal until the teacher confirms it or the server ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/journal_access.h"
#include "service/worksheet_service.h"

namespace sumforge {

// Where sumforge-mark is: beside the running program, or in ../libexec/sumforge/ from it.
std::optional<std::filesystem::path> marker_program();

struct ScannedSheet {
  std::string code;
  std::string class_name;  // "" for a sheet made for no class
  std::string pupil;
  int problems = 0;
  int pages = 0;
  int pages_scanned = 0;
  int right = 0, wrong = 0, unsure = 0;
};

struct ScannedProblem {
  std::string code;
  int problem = 1;  // from 1, in the sheet's order
  std::string key;  // the key's answer, its digits only
  std::string read;
  std::string verdict;             // "right", "wrong" or "unsure"
  std::vector<std::string> crops;  // each box as scanned, a PNG's data address
};

struct ScanMarking {
  std::vector<std::string> pages;  // the pages not marked, and why ("page 3: ...")
  std::vector<ScannedSheet> sheets;
  std::vector<ScannedProblem> problems;  // sheet by sheet, each in the sheet's order
};

struct ScanDecision {
  std::string code;
  int problem = 1;
  bool right = false;
};

// Why the scans were not marked, or the marks not saved, in words for the teacher.
struct MarkingRefusal {
  std::string reason;
};

// What the page asks of the marking of scans.
class MarkingDesk {
 public:
  virtual ~MarkingDesk() = default;

  // The scans (a PDF) marked for the viewer, only their own sheets: the proposal's token (32
  // hexadecimal digits), or why not (a sheet of another's class refuses the whole upload). Throws
  // std::runtime_error when the marker fails.
  virtual std::variant<std::string, MarkingRefusal> propose(std::string_view pdf, const Viewer& viewer) = 0;
  // The viewer's proposal held under `token`; none for another's or one no longer held.
  virtual std::optional<ScanMarking> proposal(const std::string& token, const Viewer& viewer) = 0;
  // The proposal's marks saved as `sumforge mark --confirm` saves them, with the decisions taken;
  // none when done (the proposal then goes), or why not. Throws std::runtime_error when the marker
  // fails.
  virtual std::optional<MarkingRefusal> confirm(const std::string& token, const Viewer& viewer,
                                                const std::vector<ScanDecision>& decisions) = 0;
};

// The desk of sumforge-mark, run on the journal of `setting`.
class MarkerProgramDesk final : public MarkingDesk {
 public:
  // A proposal is held for a few teachers at once: the oldest goes when another comes.
  static constexpr std::size_t kMostHeld = 8;

  MarkerProgramDesk(SettingLookup setting, std::optional<std::filesystem::path> marker)
      : setting_(std::move(setting)), marker_(std::move(marker)) {}
  MarkerProgramDesk(const MarkerProgramDesk&) = delete;
  MarkerProgramDesk& operator=(const MarkerProgramDesk&) = delete;
  ~MarkerProgramDesk() override;

  std::variant<std::string, MarkingRefusal> propose(std::string_view pdf, const Viewer& viewer) override;
  std::optional<ScanMarking> proposal(const std::string& token, const Viewer& viewer) override;
  std::optional<MarkingRefusal> confirm(const std::string& token, const Viewer& viewer,
                                        const std::vector<ScanDecision>& decisions) override;

 private:
  struct Held {
    Viewer viewer;
    std::filesystem::path folder;
    ScanMarking marking;
    std::size_t order = 0;
  };
  struct Run {
    int status = 0;
    std::string errors;
  };
  Run run_marker(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

  SettingLookup setting_;
  std::optional<std::filesystem::path> marker_;
  std::mutex mutex_;
  std::map<std::string, Held> held_;
  std::size_t proposals_ = 0;
};

}  // namespace sumforge
