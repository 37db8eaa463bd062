// The roster files a teacher sent to the class import, held in memory under a name nobody can
// guess while the teacher chooses the class and looks at its pupils: never written to disk, and
// found only by the teacher who sent them. The oldest go first past a count or a size.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "journal/roster_list.h"

namespace sumforge {

// A roster as sent: its format, and its files by name.
struct RosterUpload {
  RosterFormat format = RosterFormat::school_data_sync;
  std::map<std::string, std::string> files;
};

class RosterUploads {
 public:
  RosterUploads(std::size_t most_uploads, std::size_t max_bytes) : most_uploads_(most_uploads), max_bytes_(max_bytes) {}

  // Holds the upload for `teacher` ("" with no accounts); returns its token. The oldest uploads go
  // as its room needs; one larger than the whole room is not held (none).
  std::optional<std::string> add(const std::string& teacher, RosterUpload upload);
  // The upload under `token` when `teacher` sent it; null otherwise, or when it has gone.
  std::shared_ptr<const RosterUpload> find(std::string_view token, const std::string& teacher) const;

 private:
  struct Held {
    std::string token;
    std::string teacher;
    std::size_t bytes;
    std::shared_ptr<const RosterUpload> upload;
  };
  const std::size_t most_uploads_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::deque<Held> held_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace sumforge
