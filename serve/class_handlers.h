// The classes' routes: the teacher's class lists and their import, a class's pupils and the form
// that makes a sheet for each, its scores form and its charts. All of the visitor's classes only:
// another teacher's class is as one not kept.
#pragma once

#include "serve/class_pages.h"
#include "serve/handler_kit.h"
#include "serve/routes.h"

namespace sumforge {

class ClassHandlers {
 public:
  explicit ClassHandlers(ServerParts& parts) : parts_(parts) {}

  void show_classes(const Routed& routed, httplib::Response& response);
  void import_class(const Routed& routed, httplib::Response& response);
  // /classes/NAME and its /make, /scores and /progress.pdf, the class's name the route's first part.
  void show_class(const Routed& routed, httplib::Response& response);
  void make_class_sheets(const Routed& routed, httplib::Response& response);
  void show_scores(const Routed& routed, httplib::Response& response);
  void post_scores(const Routed& routed, httplib::Response& response);
  void send_progress(const Routed& routed, httplib::Response& response);
  // /classes/NAME/pupils/PUPIL.json: everything kept of the pupil, for their family.
  void send_pupil_export(const Routed& routed, httplib::Response& response);

 private:
  // The class's page, its make form filled in as `view` has it, with the presets to choose from.
  void send_class_page(httplib::Response& response, int status, const ClassList& list, ClassSheetsView view,
                       const Visitor& visitor);

  // The scores form of one sheet, named by its code or its number.
  void post_sheet_score(const Routed& routed, const std::multimap<std::string, std::string>& posted, ScoresView view,
                        httplib::Response& response);

  ServerParts& parts_;
};

}  // namespace sumforge
