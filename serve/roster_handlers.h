// The class import from a school's roster, each step posted to one address: the files sent (held
// in memory, never on disk), the roster's class chosen from its list or by its sourcedId, its
// pupils shown, then kept as the teacher's class, new or in place of the pupils of theirs.
#pragma once

#include "serve/handler_kit.h"
#include "serve/roster_uploads.h"
#include "serve/routes.h"

namespace sumforge {

// A roster's files unpacked from a ZIP at most: what a school's users, classes and enrollments take.
inline constexpr std::size_t kMostRosterUnpackedBytes = std::size_t{64} << 20;

// The roster in the files of a multipart request's field "roster": CSV files by their names
// (without any folder), or ZIPs of them; OneRoster when a manifest.csv is among them. A refusal is
// in the field "roster".
std::variant<RosterUpload, Refusal> read_roster_upload(const httplib::Request& request);

class RosterHandlers {
 public:
  RosterHandlers(ServerParts& parts, RosterUploads& uploads) : parts_(parts), uploads_(uploads) {}

  void post_roster(const Routed& routed, httplib::Response& response);

 private:
  ServerParts& parts_;
  RosterUploads& uploads_;
};

}  // namespace sumforge
