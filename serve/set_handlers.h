// The class sets' routes: the make form with the teacher's newest sets, making a set, its page and
// its two PDFs while the server holds them, the list of all the teacher's sets and their reprints
// from the journal.
#pragma once

#include "serve/handler_kit.h"
#include "serve/routes.h"

namespace sumforge {

class SetHandlers {
 public:
  explicit SetHandlers(ServerParts& parts) : parts_(parts) {}

  void show_form(const Routed& routed, httplib::Response& response);
  void make(const Routed& routed, httplib::Response& response);
  // /made/TOKEN and its /pupils.pdf and /keys.pdf: a set made by anyone but the visitor is as gone
  // as one no longer held.
  void show_made(const Routed& routed, httplib::Response& response);
  void send_made_pdf(const Routed& routed, httplib::Response& response);
  void show_sets(const Routed& routed, httplib::Response& response);
  void reprint(const Routed& routed, httplib::Response& response);
  // /sets/ID/pupils.pdf and /sets/ID/keys.pdf: the set made together with set ID.
  void reprint_set(const Routed& routed, httplib::Response& response);

 private:
  // The form, and under it the visitor's newest sets or, when the journal cannot be read, why.
  std::string form_with_recent(const FormValues& values, const std::optional<Refusal>& refusal, const Visitor& visitor);
  std::shared_ptr<const MadeSet> made_set_of(const std::string& token, const Visitor& visitor);

  ServerParts& parts_;
};

}  // namespace sumforge
