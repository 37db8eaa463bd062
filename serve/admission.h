// Who the page lets in. Once any teacher has an account, a teacher signed in (the sign-in and
// sign-out routes, the session of each request, its form token); with none, this computer alone,
// not through a proxy. Behind a proxy that signs teachers in with the school's accounts, the
// teacher its header names, in a session of their own. And where each request came from:
// directly, or through the proxy the server was told of, whose forwarding headers say so.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "serve/pages.h"
#include "serve/public_access.h"
#include "serve/server.h"
#include "serve/sessions.h"
#include "serve/transport.h"
#include "service/worksheet_service.h"

namespace sumforge {

// Who sent a request that may have the page: a teacher in their session, or with no accounts
// someone at this computer.
struct Visitor {
  Viewer teacher;
  SignedInOrNot signed_in;
  std::string token;  // the session's, for signing out
};

class Admission {
 public:
  // Password hashes at once: each takes 64 MiB for a tenth of a second or so.
  static constexpr std::ptrdiff_t kHashesAtOnce = 4;

  Admission(WorksheetService& service, const ServerLimits& limits, const Transport& transport,
            const PublicAccess& access);

  // Where the request came from, its forwarding headers read if it came through the proxy.
  RequestSource source_of(const httplib::Request& request) const;
  // 400 or 421 when the request is not sent to a name of the page's; nullopt when it is.
  std::optional<int> host_refusal(const httplib::Request& request, const RequestSource& source) const;
  // Whether a POST comes from the page itself (see sent_from_the_page in public_access.h).
  bool sent_from_the_page(const httplib::Request& request, const RequestSource& source) const;

  // The visitor that a route serves; nullopt when `response` already says why not (a redirect to
  // the sign-in page, 403). A POST must carry its session's form token, `sent_form_token`.
  std::optional<Visitor> admit(const httplib::Request& request, httplib::Response& response,
                               std::string_view sent_form_token);
  void show_sign_in(httplib::Response& response);
  void sign_in(const httplib::Request& request, httplib::Response& response);
  void sign_out(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);

 private:
  bool from_this_computer(const httplib::Request& request) const;
  // The values of the user header on a request from the proxy; none from anywhere else, or when
  // the server reads no such header.
  std::vector<std::string> vouched_names(const httplib::Request& request) const;
  // The teacher the proxy named: their session, or a new one.
  std::optional<Visitor> admit_vouched(const std::vector<std::string>& names, const httplib::Request& request,
                                       httplib::Response& response, std::string_view sent_form_token);
  std::optional<Session> session_of(const httplib::Request& request, std::string& token);

  WorksheetService& service_;
  const std::chrono::seconds session_lifetime_;
  const Transport& transport_;
  const PublicAccess access_;
  SessionStore sessions_;
  SignInThrottle throttle_;
  std::counting_semaphore<kHashesAtOnce> hashing_{kHashesAtOnce};
};

}  // namespace sumforge
