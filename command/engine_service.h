// The worksheet engine behind `sumforge serve`: class sets as `sumforge make` prints them, every
// set journaled, and reprints from the journal, as PDFs in memory.
#pragma once

#include <memory>
#include <mutex>

#include "command/commands.h"
#include "journal/journal.h"
#include "serve/worksheet_service.h"

namespace sumforge {

// Safe for the server's many request threads: each call opens the journal on its own, and the
// journal is safe for several writers.
class EngineWorksheetService : public WorksheetService {
 public:
  explicit EngineWorksheetService(CommandContext& context) : context_(context) {}

  MakeRequest defaults() override;
  std::optional<Refusal> check(const MakeRequest& request) const override;
  MadeSet make(const MakeRequest& request) override;
  std::vector<RecentSet> recent(int count) override;
  std::optional<std::string> reprint_pdf(long id, bool key) override;

 private:
  void report(const std::string& line);
  // The writes' connection, opened when there is none; none with the journal off or failing to
  // open (journal_fault_ says why). Called with journal_mutex_ held.
  Journal* writes_journal();

  CommandContext& context_;
  std::mutex errors_mutex_;
  std::mutex journal_mutex_;
  std::unique_ptr<Journal> journal_;  // the writes' connection, once opened
  std::string journal_fault_;
};

}  // namespace sumforge
