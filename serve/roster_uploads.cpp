#include "serve/roster_uploads.h"

#include <sodium.h>

#include "serve/made_set_store.h"

namespace sumforge {

std::optional<std::string> RosterUploads::add(const std::string& teacher, RosterUpload upload) {
  std::size_t bytes = 0;
  for (const auto& [name, content] : upload.files) bytes += name.size() + content.size();
  if (bytes > max_bytes_) return std::nullopt;
  std::lock_guard lock(mutex_);
  while (!held_.empty() && (held_.size() >= most_uploads_ || bytes_ + bytes > max_bytes_)) {
    bytes_ -= held_.front().bytes;
    held_.pop_front();
  }
  Held held{random_token(), teacher, bytes, std::make_shared<const RosterUpload>(std::move(upload))};
  bytes_ += bytes;
  held_.push_back(held);
  return held.token;
}

std::shared_ptr<const RosterUpload> RosterUploads::find(std::string_view token, const std::string& teacher) const {
  std::lock_guard lock(mutex_);
  for (const Held& held : held_) {
    // Compared in constant time, as a session's token is: the time taken tells nothing of it.
    if (held.token.size() == token.size() && sodium_memcmp(held.token.data(), token.data(), token.size()) == 0) {
      return held.teacher == teacher ? held.upload : nullptr;
    }
  }
  return nullptr;
}

}  // namespace sumforge
