// The server's addresses and names: which Host names it answers to, whether an address is this
// computer's, and the addresses that a browser elsewhere can open.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>
#include <vector>

#include "serve/server.h"

namespace sumforge {

// An address as text, IPv4 ones that came through an IPv6 socket as IPv4: 127.0.0.1, 2001:db8::5.
std::string address_text(const sockaddr_storage& address);
// The port of an IPv4 or IPv6 address; -1 for another family.
int port_of(const sockaddr_storage& address);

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

}  // namespace sumforge
