// Backups of the journal and the teachers' accounts beside it: both in one ZIP file, each database
// copied by SQLite's online backup API, so that a server writing at the time is neither stopped nor
// copied half-way through a write. ZIP, since the class rosters are read with the same library
// (libzip): every entry carries its CRC-32, so a backup damaged on its way off the machine is
// found before anything is put back.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "journal/sqlite_handle.h"

namespace sumforge {

// The entries of a backup.
inline constexpr char kBackupJournalEntry[] = "journal.sqlite";
inline constexpr char kBackupAccountsEntry[] = "teachers.sqlite";

// A backup that cannot be put back: damaged, not a backup, or made by a newer Sumforge.
class BackupRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BackupContents {
  std::string zip;        // the backup's bytes
  bool accounts = false;  // whether it holds the teachers' accounts (there are none when not)
};

// The journal `journal_file` and the accounts beside it, when there are any, copied as they are
// at one moment each, as a backup's bytes. A copy that fails SQLite's integrity check is a
// JournalError: a damaged journal is no backup. Waits for writers as the journal does, by `wait`.
BackupContents take_backup(const std::filesystem::path& journal_file, BusyWait wait = {});

struct RestoredBackup {
  bool accounts = false;  // whether the accounts were put back too
};

// Puts the backup's journal, and its accounts when it holds them, in place of `journal_file` and
// the accounts beside it (made when missing), after checking every one: a ZIP whose entries are
// whole (CRC-32), holding a journal and at most the accounts besides, each passing SQLite's
// integrity check, of a format this version reads. Anything else is a BackupRefusal and nothing is
// changed. Each database is written by the online backup API, so that a server using it sees
// either the old one or the new one.
RestoredBackup restore_backup(std::string_view zip, const std::filesystem::path& journal_file, BusyWait wait = {});

}  // namespace sumforge
