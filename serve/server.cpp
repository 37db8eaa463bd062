#include "serve/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "practice/sheet_language.h"
#include "serve/admission.h"
#include "serve/answer_handlers.h"
#include "serve/retention.h"
#include "serve/class_handlers.h"
#include "serve/handler_kit.h"
#include "serve/made_set_store.h"
#include "serve/page_language.h"
#include "serve/pages.h"
#include "serve/practice_handlers.h"
#include "serve/responses.h"
#include "serve/mark_handlers.h"
#include "serve/roster_handlers.h"
#include "serve/roster_page.h"
#include "serve/routes.h"
#include "serve/set_handlers.h"
#include "serve/sign_in.h"
#include "serve/transport.h"

namespace sumforge {
namespace {

constexpr std::string_view kOtherHost =
    "This server does not answer to that name: open the address that sumforge serve printed when it started.";

// A class's name as an address holds it, where a "/" in it (as "Year 3/4") is still %2F.
constexpr std::string_view kClass = "/classes/([^/]+)";

}  // namespace

// Takes HOST:PORT, splitting at the last colon so that an IPv6 address keeps its own: "[::1]:8421"
// gives host "::1" and port 8421. An IPv6 address without brackets is refused, since a colon is
// not allowed in the plain form. Only the characters are checked here; whether the address exists
// shows at bind.
std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  // More than two characters, so that "[]" is not taken for an empty IPv6 address: it goes to the
  // other branch, where the bracket is refused.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    for (char c : host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    }
  } else {
    if (host.empty()) return std::nullopt;
    for (char c : host) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
    }
  }
  // Five digits at most keep the sum at 99,999 or less, so the int cannot overflow before the
  // range is tested. Port 0 passes, and bind then reports the port really taken.
  if (port_text.empty() || port_text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : port_text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return ListenAddress{std::string(host), port};
}

std::string address_url(const ListenAddress& address, bool tls) {
  const bool ipv6 = address.host.find(':') != std::string::npos;
  return (tls ? "https://" : "http://") + (ipv6 ? "[" + address.host + "]" : address.host) + ":" +
         std::to_string(address.port) + "/";
}

namespace {

// The page's language: the first of the sheets' languages the browser asks for, else English.
practice::Language asked_language(const httplib::Request& request) {
  return practice::accepted_language(request.get_header_value("Accept-Language")).value_or(practice::Language::en);
}

}  // namespace

struct WorksheetServer::State {
  State(WorksheetService& service, std::ostream& errors, const ServerLimits& limits,
        const std::optional<TlsFiles>& tls_files, const PublicAccess& access)
      : errors(errors),
        limits(limits),
        made(limits.kept_bytes, limits.kept_bytes_of_one_set),
        parts{service, this->limits, made, [this] { return stopping.load(); }},
        sets(parts),
        practice(parts),
        classes(parts),
        rosters(parts, roster_uploads),
        marks(parts),
        transport(limits, tls_files, access.proxy, errors),
        http(transport.http()),
        admission(service, limits, transport, access),
        answers(parts, [this](const httplib::Request& request) { return admission.source_of(request); }),
        routes(route_list()) {
    answer_through_the_table();
  }

  std::vector<Route> route_list();
  // The router and the answers of the paths and methods with no route, all from `routes`.
  void answer_through_the_table();
  void send_routed(const httplib::Request& request, httplib::Response& response);
  void report(const httplib::Request& request, const std::string& what);

  std::ostream& errors;
  std::mutex errors_mutex;
  const ServerLimits limits;
  MadeSetStore made;
  std::atomic<bool> stopping{false};  // a make under way ends, and is neither kept nor journaled
  ServerParts parts;
  SetHandlers sets;
  PracticeHandlers practice;
  ClassHandlers classes;
  // A teacher's roster held while they choose its class: a few teachers at once, each a school's.
  RosterUploads roster_uploads{8, 4 * kMostRosterUnpackedBytes};
  RosterHandlers rosters;
  MarkHandlers marks;
  Transport transport;
  httplib::Server& http;
  Admission admission;
  AnswerHandlers answers;
  const RouteTable routes;
};

std::vector<Route> WorksheetServer::State::route_list() {
  const auto to = [](auto& area, auto handler) -> RouteHandler {
    return [&area, handler](const Routed& routed, httplib::Response& response) { (area.*handler)(routed, response); };
  };
  const std::string class_pattern(kClass);
  using enum RouteAccess;
  return {
      // The pages' style sheet; the sign-in form, and signing in; ending the session.
      {"GET", "/style\\.css", anyone,
       [](const Routed&, httplib::Response& response) {
         response.set_content(std::string(style_sheet()), "text/css; charset=utf-8");
       }},
      {"GET", "/sign-in", anyone,
       [this](const Routed&, httplib::Response& response) { admission.show_sign_in(response); }},
      {"POST", "/sign-in", anyone,
       [this](const Routed& routed, httplib::Response& response) { admission.sign_in(routed.request, response); }},
      {"POST", "/sign-out", teacher,
       [this](const Routed& routed, httplib::Response& response) {
         admission.sign_out(routed.request, response, routed.visitor);
       }},
      // The make form with the newest sets; making a class set, then its page (303).
      {"GET", "/", teacher, to(sets, &SetHandlers::show_form)},
      {"POST", "/make", teacher, to(sets, &SetHandlers::make)},
      // A set made lately, held in memory: its page and its two PDFs.
      {"GET", "/made/([0-9a-f]{32})", owner, to(sets, &SetHandlers::show_made)},
      {"GET", "/made/([0-9a-f]{32})/(pupils|keys)\\.pdf", owner, to(sets, &SetHandlers::send_made_pdf)},
      // All the teacher's sets, newest first, a page at a time (?sheet=N&page=P); a part of one, again.
      {"GET", "/sets", teacher, to(sets, &SetHandlers::show_sets)},
      {"GET", "/reprint/([0-9]{1,18})/(key|sheet)", owner, to(sets, &SetHandlers::reprint)},
      // A set made together, again from the journal: its sheets' pages or its keys, as one PDF.
      {"GET", "/sets/([0-9]{1,18})/(pupils|keys)\\.pdf", owner, to(sets, &SetHandlers::reprint_set)},
      // The practice form (from the defaults, ?preset=NAME or the query), posted back, and its preview.
      {"GET", "/practice", teacher, to(practice, &PracticeHandlers::show_practice)},
      {"POST", "/practice", teacher, to(practice, &PracticeHandlers::post_practice)},
      {"GET", "/practice/preview\\.png", teacher, to(practice, &PracticeHandlers::send_preview)},
      // The class lists and their import; a class's page, its sheets made, its scores and its charts.
      {"GET", "/classes", teacher, to(classes, &ClassHandlers::show_classes)},
      {"POST", "/classes", teacher, to(classes, &ClassHandlers::import_class)},
      // A class from the school's roster: its files sent, its class chosen, its pupils kept.
      {"POST", kRosterImportPath, teacher, to(rosters, &RosterHandlers::post_roster)},
      {"GET", class_pattern, owner, to(classes, &ClassHandlers::show_class)},
      {"POST", class_pattern + "/make", owner, to(classes, &ClassHandlers::make_class_sheets)},
      {"GET", class_pattern + "/scores", owner, to(classes, &ClassHandlers::show_scores)},
      {"POST", class_pattern + "/scores", owner, to(classes, &ClassHandlers::post_scores)},
      {"GET", class_pattern + "/progress\\.pdf", owner, to(classes, &ClassHandlers::send_progress)},
      {"GET", class_pattern + "/pupils/([^/]+)\\.json", owner, to(classes, &ClassHandlers::send_pupil_export)},
      // Scans of the teacher's sheets sent to mark; the marks proposed, reviewed, then saved.
      {"POST", kScansPath, teacher, to(marks, &MarkHandlers::post_scans)},
      {"GET", std::string(kScansPath) + "/([0-9a-f]{32})", teacher, to(marks, &MarkHandlers::show_marks)},
      {"POST", std::string(kScansPath) + "/([0-9a-f]{32})", teacher, to(marks, &MarkHandlers::save_marks)},
      // Pupils answering their own sheet by its code, with no account; a class's or a set's answers,
      // for its teacher.
      {"GET", "/answer\\.css", anyone, to(answers, &AnswerHandlers::send_style)},
      {"GET", "/answers\\.js", teacher, to(answers, &AnswerHandlers::send_script)},
      {"GET", "/answer", anyone, to(answers, &AnswerHandlers::show)},
      {"POST", "/answer", anyone, to(answers, &AnswerHandlers::enter_code)},
      {"POST", "/answer/submit", anyone, to(answers, &AnswerHandlers::submit)},
      {"GET", class_pattern + "/answers", owner, to(answers, &AnswerHandlers::show_answers)},
      {"POST", class_pattern + "/answers/open", owner, to(answers, &AnswerHandlers::open_answers)},
      {"POST", class_pattern + "/answers/close", owner, to(answers, &AnswerHandlers::close_answers)},
      {"POST", class_pattern + "/answers/release", owner, to(answers, &AnswerHandlers::release_answers)},
      {"GET", "/sets/([0-9]{1,18})/answers", owner, to(answers, &AnswerHandlers::show_answers)},
      {"POST", "/sets/([0-9]{1,18})/answers/open", owner, to(answers, &AnswerHandlers::open_answers)},
      {"POST", "/sets/([0-9]{1,18})/answers/close", owner, to(answers, &AnswerHandlers::close_answers)},
      {"POST", "/sets/([0-9]{1,18})/answers/release", owner, to(answers, &AnswerHandlers::release_answers)},
  };
}

void WorksheetServer::State::answer_through_the_table() {
  http.set_default_headers(
      // A browser sends the page's own forms with their Origin only under a policy that lets the
      // referrer through to this site: same-origin, which still tells no other site anything.
      {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "same-origin"}, {"Cache-Control", "no-store"}});
  http.set_payload_max_length(std::max(limits.max_body_bytes, limits.max_upload_bytes));
  // Before a body is read: a path with no route, or asked with a method it does not take, is
  // refused, and so is a POST from another site.
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    const PageLanguageScope language(asked_language(request));
    const RequestSource source = admission.source_of(request);
    if (std::optional<int> refused = admission.host_refusal(request, source)) {
      send_html(response, *refused,
                message_page(status_heading(*refused), *refused == 421 ? kOtherHost : "The request names no host."));
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string path = path_as_sent(request);
    if (!routes.find(request.method, path)) {
      const std::string allowed = routes.allowed(path);
      if (allowed.empty()) {
        send_not_found(response);
      } else {
        send_other_method(response, allowed);
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    // Only a roster's files and scans may take more than a form; a body of no stated length takes no more.
    if (path != kRosterImportPath && path != kScansPath) {
      if (request.has_header("Transfer-Encoding")) {
        response.set_header("Connection", "close");
        send_html(response, 411, message_page(status_heading(411), "The request states its length."));
        return httplib::Server::HandlerResponse::Handled;
      }
      if (request.get_header_value<std::uint64_t>("Content-Length") > limits.max_body_bytes) {
        response.set_header("Connection", "close");
        send_html(response, 413, message_page(status_heading(413), "The request was larger than this server takes."));
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (request.method == "POST" && !admission.sent_from_the_page(request, source)) {
      send_html(response, 403,
                message_page(status_heading(403), "This form was sent from another site: use this page's own."));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // cpp-httplib reads the request and its body; the table routes it.
  const auto routed = [this](const httplib::Request& request, httplib::Response& response) {
    send_routed(request, response);
  };
  http.Get(".*", routed);
  http.Post(".*", routed);
  // httplib's own refusals (a body too large, a request it cannot read) as pages.
  http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request,
                                                                  httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const PageLanguageScope language(asked_language(request));
    const std::string message = response.status == 404   ? "There is no page at this address."
                                : response.status == 413 ? "The request was larger than this server takes."
                                                         : "The server could not read this request.";
    send_html(response, response.status, message_page(status_heading(response.status), message));
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler(
      [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr fault) {
        std::string what = "unknown fault";
        try {
          std::rethrow_exception(std::move(fault));
        } catch (const MakeStopped& stopped) {
          send_html(response, 503,
                    message_page("Not made", std::string(stopped.what()) + "; make it again once it is back."));
          return;
        } catch (const std::exception& exception) {
          what = exception.what();
        } catch (...) {
        }
        report(request, what);
        send_html(response, 500, message_page("Not done", what));
      });
}

void WorksheetServer::State::send_routed(const httplib::Request& request, httplib::Response& response) {
  const PageLanguageScope language(asked_language(request));
  std::optional<RouteTable::Found> found = routes.find(request.method, path_as_sent(request));
  if (!found) return send_not_found(response);
  Visitor visitor;
  if (found->route->access != RouteAccess::anyone) {
    const std::string sent_form_token =
        request.method == "POST" ? sent_field(sent_fields(request), std::string(kCsrfField)) : "";
    std::optional<Visitor> admitted = admission.admit(request, response, sent_form_token);
    if (!admitted) return;
    visitor = std::move(*admitted);
  }
  found->route->handler(Routed{request, std::move(found->parts), std::move(visitor)}, response);
}

void WorksheetServer::State::report(const httplib::Request& request, const std::string& what) {
  // Held for the whole line, since it is written in several pieces.
  std::lock_guard lock(errors_mutex);
  errors << "sumforge serve: " << request.method << " " << request.path << ": " << what << std::endl;
}

WorksheetServer::WorksheetServer(WorksheetService& service, std::ostream& errors, const ServerLimits& limits,
                                 const std::optional<TlsFiles>& tls, const PublicAccess& access)
    : state_(std::make_unique<State>(service, errors, limits, tls, access)) {}

// Defined here, where State is a complete type: the unique_ptr could not delete it from the
// header, which only declares it.
WorksheetServer::~WorksheetServer() = default;

const RouteTable& WorksheetServer::route_table() const { return state_->routes; }

std::optional<int> WorksheetServer::bind(const ListenAddress& address) { return state_->transport.bind(address); }

// Does not return until the server has stopped; false means that it ended by a failure and not by
// stop().
bool WorksheetServer::run() { return state_->transport.run(); }

void WorksheetServer::stop() {
  // First the makes under way, which would otherwise hold the stop until they end.
  state_->stopping = true;
  state_->transport.stop();
}

int serve(WorksheetService& service, const ServeOptions& options, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits) {
  std::optional<ListenAddress> address = parse_listen_address(options.listen);
  if (!address) {
    errors << "sumforge serve: --listen takes ADDR:PORT, for example " << kDefaultListen << " or 0.0.0.0:8421, not "
           << options.listen << std::endl;
    return kServeBadArguments;
  }
  // Behind a proxy that signs in the teachers of an allowed domain, the first of them makes the first account.
  const bool accounts_made_at_sign_in = !options.access.allowed_domains.empty();
  if (const std::string refusal =
          accounts_made_at_sign_in ? "" : refusal_to_serve(service, address->host, options.access.proxy.has_value());
      !refusal.empty()) {
    errors << "sumforge serve: " << refusal << std::endl;
    return kServeFailed;
  }
  // The break signals are blocked here, before the server's threads start and inherit the mask, so
  // that they reach only the thread that waits for them.
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, number);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &breaks, &previous);

  std::optional<WorksheetServer> server;
  try {
    server.emplace(service, errors, limits, options.tls, options.access);
  } catch (const TlsRefused& refusal) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errors << "sumforge serve: " << refusal.what() << std::endl;
    return kServeFailed;
  }
  std::optional<int> port = server->bind(*address);
  if (!port) {
    const int reason = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errors << "sumforge serve: cannot listen on " << options.listen << ": "
           << (reason != 0 ? std::strerror(reason) : "no such address here") << std::endl;
    return kServeFailed;
  }
  address->port = *port;
  const bool tls = options.tls.has_value();
  if (!tls && listens_beyond_this_computer(address->host)) {
    errors << "sumforge serve: warning: plain HTTP beyond this computer: anyone on the network can read the "
              "pages, the answer keys and the passwords on their way; serve with --tls-cert and --tls-key, or "
              "behind a reverse proxy with TLS (see the README)"
           << std::endl;
  }
  const std::vector<std::string> urls = reachable_urls(*address, tls);
  out << "Serving worksheets on ";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    out << (i == 0 ? "" : i + 1 == urls.size() ? " and " : ", ") << urls[i];
  }
  out << " (Ctrl-C stops)" << std::endl;
  std::optional<RetentionTimer> retention;
  if (options.retention_days) retention.emplace(service, *options.retention_days, out, errors);

  // The waiter looks up now and then, so that it also ends when run() ends without a signal.
  std::atomic<bool> run_ended{false};
  std::thread signal_waiter([&] {
    const timespec look_up_every{0, 200'000'000};
    while (!run_ended) {
      if (sigtimedwait(&breaks, nullptr, &look_up_every) > 0) {
        server->stop();
        return;
      }
    }
  });
  const bool served = server->run();
  run_ended = true;
  signal_waiter.join();
  retention.reset();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!served) {
    errors << "sumforge serve: the server stopped taking connections" << std::endl;
    return kServeFailed;
  }
  out << "Stopped." << std::endl;
  return kServeStopped;
}

int serve(WorksheetService& service, std::string_view listen, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits) {
  return serve(service, ServeOptions{std::string(listen), std::nullopt, {}}, out, errors, limits);
}

}  // namespace sumforge
