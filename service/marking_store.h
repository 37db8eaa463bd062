// The marks proposed and not yet confirmed, kept in a file of their own beside the journal (mode
// 0600: they hold pupils' names and answers) until the teacher confirms them.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "service/marking.h"

namespace sumforge {

// A proposal's file that cannot be written or read back.
class ProposalFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the proposal is kept for the journal at `journal`.
std::filesystem::path proposal_file(const std::filesystem::path& journal);

void save_proposal(const std::filesystem::path& file, const MarkingProposal& proposal);
// None when there is no such file.
std::optional<MarkingProposal> load_proposal(const std::filesystem::path& file);

}  // namespace sumforge
