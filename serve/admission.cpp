#include "serve/admission.h"

#include "journal/teacher_accounts.h"
#include "serve/page_language.h"
#include "serve/responses.h"
#include "serve/sign_in.h"

namespace sumforge {
namespace {

constexpr std::string_view kNoAccounts =
    "No teacher has an account yet, so this page serves only the computer it runs on. To open it to "
    "colleagues, make an account there first: sumforge teacher add NAME";
constexpr std::size_t kLongestName = 64;
constexpr std::string_view kOutOfDate =
    "This form is from an earlier page: open the page again and send it from there.";

}  // namespace

Admission::Admission(WorksheetService& service, const ServerLimits& limits, const Transport& transport,
                     const PublicAccess& access)
    : service_(service),
      session_lifetime_(limits.sessions.lifetime),
      transport_(transport),
      access_(access),
      sessions_(limits.sessions, limits.clock, service.sign_in_records()),
      throttle_(limits.sign_in_throttle, limits.clock, service.sign_in_records()) {}

RequestSource Admission::source_of(const httplib::Request& request) const {
  const auto all_lines = [&](const char* name) {
    std::string values;
    for (std::size_t line = 0; line < request.get_header_value_count(name); ++line) {
      values += (line == 0 ? "" : ", ") + request.get_header_value(name, line);
    }
    return values;
  };
  const ForwardingHeaders headers{all_lines("Forwarded"), all_lines("X-Forwarded-For"), all_lines("X-Forwarded-Proto"),
                                  all_lines("X-Forwarded-Host"), all_lines("X-Real-IP")};
  return request_source(request.remote_addr, transport_.tls(), request.get_header_value("Host"), headers,
                        access_.proxy);
}

std::optional<int> Admission::host_refusal(const httplib::Request& request, const RequestSource& source) const {
  switch (host_verdict(source, request.get_header_value("Host"), access_)) {
    case HostVerdict::kAccepted:
      return std::nullopt;
    case HostVerdict::kOther:
      return 421;
    case HostVerdict::kListeningNames:
      break;
  }
  return transport_.host_refusal(request);
}

bool Admission::sent_from_the_page(const httplib::Request& request, const RequestSource& source) const {
  return sumforge::sent_from_the_page(request.get_header_value("Origin"), request.get_header_value("Referer"), source,
                                      access_);
}

bool Admission::from_this_computer(const httplib::Request& request) const {
  // A request a proxy passed on comes from wherever the proxy took it.
  return !source_of(request).forwarded && is_loopback_address(request.remote_addr);
}

std::optional<Session> Admission::session_of(const httplib::Request& request, std::string& token) {
  std::optional<std::string> cookie =
      cookie_value(request.get_header_value("Cookie"), session_cookie_name(source_of(request).https));
  if (!cookie) return std::nullopt;
  token = *cookie;
  std::optional<Session> session = sessions_.find(token);
  if (!session) return std::nullopt;
  // A new password, or the account removed, ends every session it had.
  if (service_.teacher_stamp(session->teacher) != session->stamp) {
    sessions_.end(token);
    return std::nullopt;
  }
  return session;
}

std::vector<std::string> Admission::vouched_names(const httplib::Request& request) const {
  std::vector<std::string> names;
  if (access_.user_header.empty() || !source_of(request).through_proxy) return names;
  for (std::size_t line = 0; line < request.get_header_value_count(access_.user_header.c_str()); ++line) {
    names.push_back(request.get_header_value(access_.user_header.c_str(), line));
  }
  // An empty header names no one: the proxy let the request through unsigned.
  if (names.size() == 1 && names.front().empty()) names.clear();
  return names;
}

std::optional<Visitor> Admission::admit_vouched(const std::vector<std::string>& names, const httplib::Request& request,
                                                httplib::Response& response, std::string_view sent_form_token) {
  const auto refuse = [&response](const std::string& why) {
    send_html(response, 403, message_page("No account here", why));
    return std::nullopt;
  };
  if (names.size() != 1) return refuse("The school's sign-in named more than one teacher.");
  const std::string& named = names.front();
  if (const std::string problem = teacher_name_problem(named); !problem.empty()) {
    return refuse("The school's sign-in let in \"" + named + "\", which names no teacher here (" + problem + ").");
  }
  const std::optional<TeacherSignIn> vouched =
      service_.vouched_sign_in(named, in_allowed_domain(named, access_.allowed_domains));
  if (!vouched) {
    return refuse("The school's sign-in let in " + named +
                  ", who has no account here. An account is made with: sumforge teacher add NAME");
  }
  std::string token;
  std::optional<Session> session = session_of(request, token);
  if (session && session->teacher == vouched->teacher) {
    if (request.method == "POST" && !same_secret(sent_form_token, session->csrf_token)) {
      send_html(response, 403, message_page("Out of date", kOutOfDate));
      return std::nullopt;
    }
    return Visitor{session->teacher, SignedIn{session->teacher, session->csrf_token}, token};
  }
  // Another teacher's session in this browser ends: the proxy says who is here now.
  if (session) sessions_.end(token);
  token = sessions_.start(vouched->teacher, vouched->stamp);
  response.set_header("Set-Cookie", session_cookie(source_of(request).https, token, session_lifetime_.count()));
  // No form of the new session's was sent yet.
  if (request.method == "POST") {
    send_html(response, 403, message_page("Out of date", kOutOfDate));
    return std::nullopt;
  }
  session = sessions_.find(token);
  if (!session) {
    send_html(response, 503, message_page(status_heading(503), "The session could not be kept: try again."));
    return std::nullopt;
  }
  return Visitor{session->teacher, SignedIn{session->teacher, session->csrf_token}, token};
}

std::optional<Visitor> Admission::admit(const httplib::Request& request, httplib::Response& response,
                                        std::string_view sent_form_token) {
  if (const std::vector<std::string> names = vouched_names(request); !names.empty()) {
    return admit_vouched(names, request, response, sent_form_token);
  }
  if (!service_.has_teachers()) {
    if (from_this_computer(request)) return Visitor{};
    send_html(response, 403, message_page(status_heading(403), kNoAccounts));
    return std::nullopt;
  }
  std::string token;
  std::optional<Session> session = session_of(request, token);
  if (!session) {
    if (request.method == "POST") {
      send_html(response, 403, message_page("Signed out", "Sign in first, then send the form again."));
    } else {
      response.set_redirect("/sign-in", 303);
    }
    return std::nullopt;
  }
  if (request.method == "POST" && !same_secret(sent_form_token, session->csrf_token)) {
    send_html(response, 403, message_page("Out of date", kOutOfDate));
    return std::nullopt;
  }
  return Visitor{session->teacher, SignedIn{session->teacher, session->csrf_token}, token};
}

void Admission::show_sign_in(httplib::Response& response) {
  if (!service_.has_teachers()) {
    send_html(response, 200, message_page("No sign-in here", kNoAccounts));
    return;
  }
  send_html(response, 200, sign_in_page("", ""));
}

void Admission::sign_in(const httplib::Request& request, httplib::Response& response) {
  if (!service_.has_teachers()) {
    send_html(response, 403, message_page("No sign-in here", kNoAccounts));
    return;
  }
  // No name is longer: the throttle keeps no more of one.
  const std::string name = request.get_param_value("name").substr(0, kLongestName + 1);
  const std::string password = request.get_param_value("password");
  const RequestSource source = source_of(request);
  const std::chrono::seconds wait = throttle_.start_try(name, source.address);
  if (wait.count() > 0) {
    response.set_header("Retry-After", std::to_string(wait.count()));
    send_html(response, 429,
              sign_in_page(name, page_text("Too many failed sign-ins: try again in {1} s.", {std::to_string(wait.count())})));
    return;
  }
  std::optional<TeacherSignIn> signed_in;
  {
    const Slot slot(hashing_);
    signed_in = service_.sign_in(name, password);
  }
  if (!signed_in) {
    send_html(response, 401, sign_in_page(name, "Wrong name or password."));
    return;
  }
  throttle_.succeeded(name, source.address);
  // A new session at every sign-in, so that a token planted before it is worth nothing after.
  if (std::optional<std::string> old =
          cookie_value(request.get_header_value("Cookie"), session_cookie_name(source.https))) {
    sessions_.end(*old);
  }
  // The session is the account's, as the account spells its name.
  const std::string token = sessions_.start(signed_in->teacher, signed_in->stamp);
  response.set_header("Set-Cookie", session_cookie(source.https, token, session_lifetime_.count()));
  response.set_redirect("/", 303);
}

void Admission::sign_out(const httplib::Request& request, httplib::Response& response, const Visitor& visitor) {
  if (!visitor.token.empty()) {
    sessions_.end(visitor.token);
    response.set_header("Set-Cookie", session_cookie(source_of(request).https, "", 0));
  }
  response.set_redirect(visitor.token.empty() ? "/" : "/sign-in", 303);
}

}  // namespace sumforge
