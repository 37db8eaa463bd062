// sumforge serve: the make form in a browser, on the school network if asked. An HTTP server in
// the process (Debian's cpp-httplib, each request on a thread of its pool) in front of a
// WorksheetService; it holds nothing of its own but the PDFs of the sets made lately, in memory.
// The sessions of the teachers signed in and the counts of failed sign-ins are the service's to
// keep (the engine's in the teachers' accounts), so that a restart signs no one out.
//
// Once any teacher has an account, every route but the sign-in page and the style sheet needs a
// session, and shows and reprints that teacher's own sets and classes only. With no account, the
// page is for this computer alone (loopback, and not through a proxy) and needs no sign-in; who sees
// what is one rule (service/visibility.h). Every POST must come from the page itself (Origin or
// Referer), and in a session carry its CSRF token. Behind a reverse proxy (PublicAccess), the
// proxy's forwarding headers say whom a request is from.
//
// Its routes, and who may use each, are one table (RouteTable, serve/routes.h): the make form and
// its sets (serve/set_handlers.h), the practice form (serve/practice_handlers.h), the classes
// (serve/class_handlers.h), and signing in and out (serve/admission.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "serve/public_access.h"
#include "serve/sessions.h"
#include "service/worksheet_service.h"

namespace sumforge {

inline constexpr std::string_view kDefaultListen = "127.0.0.1:8421";

struct ListenAddress {
  std::string host;  // a name or an address; an IPv6 address without its brackets
  int port = 0;      // 0: any free port
};

// "HOST:PORT" or "[IPV6]:PORT", PORT 0 to 65535.
std::optional<ListenAddress> parse_listen_address(std::string_view text);
// "http://HOST:PORT/", or "https://HOST:PORT/" with TLS.
std::string address_url(const ListenAddress& address, bool tls = false);

// The certificate (with its chain) and private key of a server under TLS, as PEM files.
struct TlsFiles {
  std::string certificate;
  std::string key;
};

// A certificate or key that cannot be used: what() says which file, and why.
class TlsRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What `sumforge serve` takes on its command line.
struct ServeOptions {
  std::string listen = std::string(kDefaultListen);
  std::optional<TlsFiles> tls;
  PublicAccess access;
  std::optional<int> retention_days = {};  // classes with no sheet for longer are retired (retention.h)
};

// The addresses whose requests may carry more than a form: a school's roster's files, and scans
// of sheets to mark.
inline constexpr char kUploadPath[] = "/rosters";
inline constexpr char kScansPath[] = "/marks";
inline constexpr std::string_view kUploadPaths[] = {kUploadPath, kScansPath};

struct ServerLimits {
  // The make form takes a few hundred bytes, the practice form up to 10 KiB, a class list of 200
  // pupils with notes some tens.
  std::size_t max_body_bytes = 64 * 1024;
  std::size_t max_upload_bytes = 16 * 1024 * 1024;  // of a roster's files or scans, at kUploadPaths alone
  std::size_t uploads_awaited = 4;  // bodies that large waited for at once; another is refused
  std::size_t kept_bytes = 256 * 1024 * 1024;  // of the made sets' PDFs that stay to fetch, the oldest going first
  std::size_t kept_bytes_of_one_set = 32 * 1024 * 1024;  // a larger set is not kept: it would push out the others
  int recent_sets = 20;  // the teacher's newest sets, listed under the form
  std::size_t sets_a_page = 25;  // on the list of all their sets
  SessionPolicy sessions;
  ThrottlePolicy sign_in_throttle;
  WallClock clock = std::chrono::system_clock::now;  // the sessions' and the throttle's
  // A connection's request arrives whole within this time of its waiting for it, or the
  // connection is closed; an idle connection waits this long for its next request.
  std::chrono::milliseconds request_time{5000};
  // Of one address's connections awaiting a request not yet whole (not those idle between
  // requests): above it, the oldest of them is closed.
  std::size_t connections_per_address = 32;
  std::size_t connections = 1024;  // of all addresses, idle or not: above it, the oldest waiting one is closed
};

class RouteTable;

class WorksheetServer {
 public:
  // Faults of the service are reported on `errors`, one line each, as well as to the browser.
  // With `tls`, it serves HTTPS only; throws TlsRefused when its files cannot be used.
  WorksheetServer(WorksheetService& service, std::ostream& errors, const ServerLimits& limits = {},
                  const std::optional<TlsFiles>& tls = std::nullopt, const PublicAccess& access = {});
  ~WorksheetServer();
  WorksheetServer(const WorksheetServer&) = delete;
  WorksheetServer& operator=(const WorksheetServer&) = delete;

  // The port bound (the one chosen when the address asks for any), or nullopt with errno set when
  // the system said why.
  std::optional<int> bind(const ListenAddress& address);
  // Serves what was bound until stop(); the requests in flight are answered first. False when the
  // listening socket failed before a stop.
  bool run();
  // From any thread, at any time: run() returns, or does not start.
  void stop();
  // Every route the server answers (serve/routes.h).
  const RouteTable& route_table() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline constexpr int kServeStopped = 0;
inline constexpr int kServeFailed = 1;        // the address could not be bound, or failed; a bad certificate
inline constexpr int kServeBadArguments = 2;  // `listen` is not ADDR:PORT

// Serves on `options.listen` until SIGINT, SIGTERM or SIGHUP, then stops as stop() does. The
// addresses to open go to `out` once bound; faults, and a warning for plain HTTP beyond this
// computer, to `errors`.
int serve(WorksheetService& service, const ServeOptions& options, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits = {});
// The same, on `listen` without TLS.
int serve(WorksheetService& service, std::string_view listen, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits = {});

}  // namespace sumforge
