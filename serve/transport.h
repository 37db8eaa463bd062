// The server's transport: how connections are taken, read and answered, with TLS or without, in
// front of cpp-httplib's reading and routing of requests.
//
// cpp-httplib gives each connection a thread of its pool for as long as it lasts, so that a client
// sending a byte now and then holds a thread, and a few dozen of them hold them all. Here one
// reception thread waits for every connection's request with poll(), and only a request that has
// arrived whole goes to a worker thread, which never waits for the client's reading: slow clients
// cost a socket each, never a thread. A request must arrive within a few seconds of its
// connection's waiting for it, each address has a bound number of connections awaiting a request
// (its oldest one makes room for a new one; those kept alive between requests are bound only with
// those of all addresses), and a stop closes every waiting connection at once. A head that
// is too large or not read alike by every reader (see request_framing.h) is answered by the
// transport itself, and its connection closed.
#pragma once

#include <httplib.h>

#include <memory>
#include <optional>
#include <ostream>

#include "serve/host_names.h"
#include "serve/server.h"

namespace sumforge {

// The HTTP server of the page, as cpp-httplib's Server (or SSLServer with TLS), on the transport
// above. Its routes are set on http(); then bind(), run() and stop() as WorksheetServer has them.
class Transport {
 public:
  // Throws TlsRefused when the certificate or key cannot be used; a certificate out of its dates
  // is a warning line on `errors`. Connections from `proxy`, a reverse proxy's address, are bound
  // by limits.connections alone, not by the bound of one address.
  Transport(const ServerLimits& limits, const std::optional<TlsFiles>& tls, const std::optional<std::string>& proxy,
            std::ostream& errors);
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
