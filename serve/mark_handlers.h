// Scans marked from the page: a PDF sent from a class's page is marked by the marking desk (the
// teacher's own sheets only), its proposal shown to review, and the marks saved as confirmed.
#pragma once

#include "serve/handler_kit.h"
#include "serve/routes.h"

namespace sumforge {

class MarkHandlers {
 public:
  explicit MarkHandlers(ServerParts& parts) : parts_(parts) {}

  void post_scans(const Routed& routed, httplib::Response& response);
  void show_marks(const Routed& routed, httplib::Response& response);
  void save_marks(const Routed& routed, httplib::Response& response);

 private:
  // The class the teacher came from, when it is theirs: the page to go back to.
  std::string own_class(const std::string& sent, const Visitor& visitor);

  ServerParts& parts_;
};

}  // namespace sumforge
