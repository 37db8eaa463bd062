#include "serve/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <mutex>
#include <regex>
#include <thread>
#include <utility>
#include <variant>

#include "serve/form.h"
#include "serve/made_set_store.h"
#include "serve/pages.h"

namespace sumforge {
namespace {

// No script, no frames, nothing fetched from elsewhere; forms post back here only.
constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";
constexpr std::string_view kSetGone =
    "This server no longer holds that set: make it again, or reprint its sheets from the list of recent sets.";
// An idle browser connection holds a stop this long at most.
constexpr time_t kKeepAliveSeconds = 2;

// Every path the server answers, with the method it takes there.
struct Route {
  std::string_view method;
  std::string_view pattern;
};

constexpr std::string_view kMadePattern = "/made/([0-9a-f]{32})";
constexpr std::string_view kMadePdfPattern = "/made/([0-9a-f]{32})/(pupils|keys)\\.pdf";
constexpr std::string_view kReprintPattern = "/reprint/([0-9]{1,18})/(key|sheet)";
constexpr std::array kRoutes = {
    Route{"GET", "/"},          Route{"GET", "/style\\.css"},  Route{"POST", "/make"},
    Route{"GET", kMadePattern}, Route{"GET", kMadePdfPattern}, Route{"GET", kReprintPattern},
};

void send_html(httplib::Response& response, int status, const std::string& html) {
  response.status = status;
  response.set_header("Content-Security-Policy", kContentSecurityPolicy);
  response.set_content(html, "text/html; charset=utf-8");
}

void send_pdf(httplib::Response& response, const std::string& pdf, const std::string& file_name) {
  response.set_header("Content-Disposition", "inline; filename=\"" + file_name + "\"");
  response.set_content(pdf, "application/pdf");
}

// A download name that tells the sets apart: "sumforge-sheet-235" or "sumforge-30-sheets-from-235".
std::string file_stem(const std::vector<int>& sheet_numbers) {
  if (sheet_numbers.empty()) return "sumforge";
  const std::string first = std::to_string(sheet_numbers.front());
  if (sheet_numbers.size() == 1) return "sumforge-sheet-" + first;
  return "sumforge-" + std::to_string(sheet_numbers.size()) + "-sheets-from-" + first;
}

std::string_view status_heading(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 404:
      return "Not found";
    case 405:
      return "Method not allowed";
    case 413:
      return "Too much sent";
    default:
      return "Request failed";
  }
}

}  // namespace

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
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
  if (port_text.empty() || port_text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : port_text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return ListenAddress{std::string(host), port};
}

std::string address_url(const ListenAddress& address) {
  const bool ipv6 = address.host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port) + "/";
}

struct WorksheetServer::State {
  State(WorksheetService& service, std::ostream& errors, const ServerLimits& limits)
      : service(service), errors(errors), limits(limits), made(limits.kept_sets, limits.kept_bytes) {
    for (const Route& route : kRoutes) route_paths.emplace_back(std::string(route.pattern));
    add_routes();
  }

  void add_routes();
  void show_form(const httplib::Request& request, httplib::Response& response);
  void make(const httplib::Request& request, httplib::Response& response);
  void show_made(const httplib::Request& request, httplib::Response& response);
  std::string form_with_recent(const FormValues& values, const std::optional<Refusal>& refusal);
  void send_made_pdf(const httplib::Request& request, httplib::Response& response);
  void reprint(const httplib::Request& request, httplib::Response& response);
  void report(const httplib::Request& request, const std::string& what);

  WorksheetService& service;
  std::ostream& errors;
  std::mutex errors_mutex;
  const ServerLimits limits;
  MadeSetStore made;
  httplib::Server http;
  std::vector<std::regex> route_paths;  // kRoutes' patterns
  int listening_socket = -1;

  std::mutex run_mutex;
  bool stop_requested = false;
  bool run_started = false;
  std::atomic<bool> run_ended{false};
};

void WorksheetServer::State::add_routes() {
  http.set_default_headers(
      {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}, {"Cache-Control", "no-store"}});
  http.set_payload_max_length(limits.max_body_bytes);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  // httplib writes an answer's head and body apart: with Nagle's algorithm the body would wait for
  // the client's delayed acknowledgement of the head, some 40 ms.
  http.set_tcp_nodelay(true);
  http.set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listening_socket = socket;
  });
  // A known path asked with another method is refused before routing, which would call it not found.
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    for (std::size_t i = 0; i < kRoutes.size(); ++i) {
      if (method != kRoutes[i].method && std::regex_match(request.path, route_paths[i])) {
        const std::string allowed(kRoutes[i].method);
        response.set_header("Allow", allowed);
        send_html(response, 405,
                  message_page(status_heading(405), "This address takes " + allowed + " requests only."));
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // httplib's own refusals (no such path, a body too large, a request it cannot read) as pages.
  http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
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
        } catch (const std::exception& exception) {
          what = exception.what();
        } catch (...) {
        }
        report(request, what);
        send_html(response, 500, message_page("Not done", what));
      });
  http.Get("/", [this](const httplib::Request& request, httplib::Response& response) { show_form(request, response); });
  http.Get("/style\\.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(style_sheet()), "text/css; charset=utf-8");
  });
  http.Post("/make", [this](const httplib::Request& request, httplib::Response& response) { make(request, response); });
  http.Get(std::string(kMadePattern),
           [this](const httplib::Request& request, httplib::Response& response) { show_made(request, response); });
  http.Get(std::string(kMadePdfPattern),
           [this](const httplib::Request& request, httplib::Response& response) { send_made_pdf(request, response); });
  http.Get(std::string(kReprintPattern),
           [this](const httplib::Request& request, httplib::Response& response) { reprint(request, response); });
}

std::string WorksheetServer::State::form_with_recent(const FormValues& values, const std::optional<Refusal>& refusal) {
  try {
    return form_page(values, refusal, service.recent(limits.recent_sets));
  } catch (const std::exception& fault) {
    // The form still serves; the list says that the journal cannot be read.
    return form_page(values, refusal, {}, fault.what());
  }
}

void WorksheetServer::State::show_form(const httplib::Request&, httplib::Response& response) {
  send_html(response, 200, form_with_recent(form_values_of(service.defaults()), std::nullopt));
}

void WorksheetServer::State::make(const httplib::Request& request, httplib::Response& response) {
  if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
    send_html(response, 400,
              message_page(status_heading(400), "The form is sent as application/x-www-form-urlencoded."));
    return;
  }
  std::variant<FormValues, MalformedForm> read = read_form_values(request.params);
  if (const auto* malformed = std::get_if<MalformedForm>(&read)) {
    send_html(response, 400, message_page(status_heading(400), "Not the make form: " + malformed->message));
    return;
  }
  const FormValues& values = std::get<FormValues>(read);
  std::variant<MakeRequest, Refusal> parsed = read_make_request(values);
  std::optional<Refusal> refusal;
  if (const auto* refused = std::get_if<Refusal>(&parsed)) {
    refusal = *refused;
  } else {
    refusal = service.check(std::get<MakeRequest>(parsed));
  }
  if (refusal) {
    send_html(response, 400, form_with_recent(values, refusal));
    return;
  }
  const std::string token = made.add(service.make(std::get<MakeRequest>(parsed)));
  // The browser fetches the set's page afresh, so that reloading it does not make another set.
  response.set_redirect("/made/" + token, 303);
}

void WorksheetServer::State::show_made(const httplib::Request& request, httplib::Response& response) {
  const std::string token = request.matches[1];
  if (std::shared_ptr<const MadeSet> set = made.find(token)) {
    send_html(response, 200, made_page("/made/" + token, set->sheet_numbers, set->journaled));
  } else {
    send_html(response, 404, message_page("No longer here", kSetGone));
  }
}

void WorksheetServer::State::send_made_pdf(const httplib::Request& request, httplib::Response& response) {
  std::shared_ptr<const MadeSet> set = made.find(request.matches[1].str());
  if (!set) {
    send_html(response, 404, message_page("No longer here", kSetGone));
    return;
  }
  const bool keys = request.matches[2] == "keys";
  send_pdf(response, keys ? set->keys_pdf : set->pupils_pdf,
           file_stem(set->sheet_numbers) + (keys ? "-keys.pdf" : "-pupils.pdf"));
}

void WorksheetServer::State::reprint(const httplib::Request& request, httplib::Response& response) {
  const std::string id_text = request.matches[1];
  long id = 0;
  std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  const bool key = request.matches[2] == "key";
  if (std::optional<std::string> pdf = service.reprint_pdf(id, key)) {
    send_pdf(response, *pdf, "sumforge-set-" + id_text + (key ? "-key.pdf" : "-sheet.pdf"));
  } else {
    send_html(response, 404, message_page("No such set", "The journal holds no set " + id_text + "."));
  }
}

void WorksheetServer::State::report(const httplib::Request& request, const std::string& what) {
  std::lock_guard lock(errors_mutex);
  errors << "sumforge serve: " << request.method << " " << request.path << ": " << what << std::endl;
}

WorksheetServer::WorksheetServer(WorksheetService& service, std::ostream& errors, const ServerLimits& limits)
    : state_(std::make_unique<State>(service, errors, limits)) {}

WorksheetServer::~WorksheetServer() = default;

std::optional<int> WorksheetServer::bind(const ListenAddress& address) {
  errno = 0;
  std::optional<int> port;
  if (address.port == 0) {
    const int bound = state_->http.bind_to_any_port(address.host);
    if (bound > 0) port = bound;
  } else if (state_->http.bind_to_port(address.host, address.port)) {
    port = address.port;
  }
  // httplib listens with a backlog of 5: a burst of more connections than that, such as a class
  // opening the page at once, would wait a second for the SYN to be sent again. Listening again
  // sets the system's longest queue.
  if (port) ::listen(state_->listening_socket, SOMAXCONN);
  return port;
}

bool WorksheetServer::run() {
  {
    std::lock_guard lock(state_->run_mutex);
    if (state_->stop_requested) return true;
    state_->run_started = true;
  }
  const bool served = state_->http.listen_after_bind();
  state_->run_ended = true;
  return served;
}

void WorksheetServer::stop() {
  {
    std::lock_guard lock(state_->run_mutex);
    state_->stop_requested = true;
    if (!state_->run_started) return;
  }
  // httplib's stop() acts on a running accept loop only: wait for run() to have started it (or to
  // have ended without it).
  while (!state_->http.is_running() && !state_->run_ended) std::this_thread::yield();
  state_->http.stop();
}

int serve(WorksheetService& service, std::string_view listen, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits) {
  std::optional<ListenAddress> address = parse_listen_address(listen);
  if (!address) {
    errors << "sumforge serve: --listen takes ADDR:PORT, for example " << kDefaultListen << " or 0.0.0.0:8421, not "
           << listen << std::endl;
    return kServeBadArguments;
  }
  // The break signals are blocked here, before the server's threads start and inherit the mask, so
  // that they reach only the thread that waits for them.
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, number);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &breaks, &previous);

  WorksheetServer server(service, errors, limits);
  std::optional<int> port = server.bind(*address);
  if (!port) {
    const int reason = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errors << "sumforge serve: cannot listen on " << listen << ": "
           << (reason != 0 ? std::strerror(reason) : "no such address here") << std::endl;
    return kServeFailed;
  }
  address->port = *port;
  out << "Serving worksheets on " << address_url(*address) << " (Ctrl-C stops)" << std::endl;

  // The waiter looks up now and then, so that it also ends when run() ends without a signal.
  std::atomic<bool> run_ended{false};
  std::thread signal_waiter([&] {
    const timespec look_up_every{0, 200'000'000};
    while (!run_ended) {
      if (sigtimedwait(&breaks, nullptr, &look_up_every) > 0) {
        server.stop();
        return;
      }
    }
  });
  const bool served = server.run();
  run_ended = true;
  signal_waiter.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!served) {
    errors << "sumforge serve: the server stopped taking connections" << std::endl;
    return kServeFailed;
  }
  out << "Stopped." << std::endl;
  return kServeStopped;
}

}  // namespace sumforge
