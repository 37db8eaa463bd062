// The practice sheets' routes: the form (from the defaults, a preset or the query), the form
// posted back (a section added or removed, the preview, Make), and the preview's picture.
#pragma once

#include <semaphore>

#include "serve/handler_kit.h"
#include "serve/practice_form.h"
#include "serve/routes.h"

namespace sumforge {

class PracticeHandlers {
 public:
  // Practice previews at once: a sheet drawn and its first page rendered, some tens of
  // milliseconds each.
  static constexpr std::ptrdiff_t kPreviewsAtOnce = 4;

  explicit PracticeHandlers(ServerParts& parts) : parts_(parts) {}

  void show_practice(const Routed& routed, httplib::Response& response);
  void post_practice(const Routed& routed, httplib::Response& response);
  void send_preview(const Routed& routed, httplib::Response& response);

 private:
  // The form in `page_language`, the browser's.
  std::string practice_html(const PracticeFormValues& values, const std::optional<Refusal>& refusal, bool asked_to_make,
                            const Visitor& visitor, practice::Language page_language);
  // Why the form's values make no sheet, as the form or the engine refuses them; none when they do.
  std::optional<std::string> refused(const PracticeFormValues& values) const;
  // The values with a first seed for the form to keep, chosen now when they have none and make a sheet.
  PracticeFormValues with_first_seed(PracticeFormValues values);
  void make(PracticeFormValues& values, httplib::Response& response, const Visitor& visitor,
            practice::Language page_language);

  ServerParts& parts_;
  std::counting_semaphore<kPreviewsAtOnce> previewing_{kPreviewsAtOnce};
};

}  // namespace sumforge
