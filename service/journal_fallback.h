// What the command line and the page do alike when the journal fails during a make: the seeds are
// chosen without it, the sheets are made all the same, and the teacher is told that they cannot be
// reprinted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal.h"

namespace sumforge {

// `choose(journal)`, as seeds are chosen fresh against the journal; when the journal is none, or
// fails (`journal_failed` is told why first), `choose(nullptr)`, which chooses them without it.
template <typename Choose>
auto with_journal_or_without(Journal* journal, const Choose& choose,
                             const std::function<void(const JournalError&)>& journal_failed) {
  if (!journal) return choose(nullptr);
  try {
    return choose(journal);
  } catch (const JournalError& fault) {
    journal_failed(fault);
  }
  return choose(nullptr);
}

// "the `made` but not in the journal, so they cannot be reprinted: WHY", `made` as "sets are
// printed" or "sheets are made"; with no `why`, the journal is off.
std::string not_journaled_notice(std::string_view made, const std::optional<std::string>& why);

}  // namespace sumforge
