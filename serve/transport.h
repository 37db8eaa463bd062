// The server's transport: how connections are taken, read and answered, with TLS or without, in
// front of cpp-httplib's reading and routing of requests.
//
// cpp-httplib gives each connection a thread of its pool for as long as it lasts, so that a client
// sending a byte now and then holds a thread, and a few dozen of them hold them all. Here one
// reception thread waits for every connection's request with poll(), and only a request that has
// arrived whole goes to a worker thread, which never waits for the client's reading: slow clients
// cost a socket each, never a thread. A request must arrive within a few seconds of its
// connection's waiting for it, each address has a bound number of connections (its oldest waiting
// one makes room for a new one), and a stop closes every waiting connection at once.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/server.h"

namespace sumforge {

// Whether the ranges of a Range header may be answered as asked: at most a few, ascending and
// apart. Any other list, such as thousands of `0-`, is answered with the whole body once.
bool ranges_are_modest(const httplib::Ranges& ranges);

enum class Arrival {
  kIncomplete,  // its head or its body is still to come
  kWhole,       // its head and every byte of its body
  kHeadOnly,    // its head, and a body too large or too vague to wait for: httplib refuses it
  kTooLarge,    // no end of head within the head's bound
};
struct RequestArrival {
  Arrival state = Arrival::kIncomplete;
  std::size_t length = 0;  // of the head and the body (kWhole), of the head (kHeadOnly)
};
// What `received` holds of the request at its start. `most_body_bytes` is the largest body waited for.
RequestArrival request_arrival(std::string_view received, std::size_t most_head_bytes, std::size_t most_body_bytes);

// The names that the server answers to in a request's Host header: its listening address and port;
// for a loopback address also the localhost names; for a wildcard address (0.0.0.0, ::) also this
// machine's addresses and host name, and the address that the connection came in on. Any other
// name is what DNS rebinding sends: a page of another site, whose name was made to point here.
class HostNames {
 public:
  HostNames(const ListenAddress& bound, bool tls);
  // Whether `host` (the Host header's value) names this server, for a connection that came in on
  // `local_address`.
  bool accepts(std::string_view host, std::string_view local_address) const;

 private:
  std::vector<std::string> names_;
  bool wildcard_ = false;
  bool loopback_ = false;
  int port_ = 0;
  int default_port_ = 80;  // of a Host without one
};

bool is_wildcard_address(std::string_view host);
// Whether `address` (as a peer's address is written: 127.0.0.1, ::1, ::ffff:127.0.0.1) is this
// computer's loopback.
bool is_loopback_address(std::string_view address);
// Whether a server listening on `host` can be reached from other computers: anything but a
// loopback address or "localhost".
bool listens_beyond_this_computer(std::string_view host);

// The addresses that a browser elsewhere can open, for a server bound to `bound`: for a wildcard
// address, one for each address of this machine's network interfaces that are up (not loopback;
// IPv6 only for ::, and no link-local ones); otherwise `bound` itself. Loopback when the machine
// has no other address.
std::vector<std::string> reachable_urls(const ListenAddress& bound, bool tls);

// The HTTP server of the page, as cpp-httplib's Server (or SSLServer with TLS), on the transport
// above. Its routes are set on http(); then bind(), run() and stop() as WorksheetServer has them.
class Transport {
 public:
  // Throws TlsRefused when the certificate or key cannot be used.
  Transport(const ServerLimits& limits, const std::optional<TlsFiles>& tls);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  httplib::Server& http();
  bool tls() const;

  std::optional<int> bind(const ListenAddress& address);
  bool run();
  void stop();

  // 400 when the request names no host, 421 when it names one that the server does not answer
  // to (see HostNames); nullopt when it may be answered.
  std::optional<int> host_refusal(const httplib::Request& request) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sumforge
