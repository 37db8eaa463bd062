// How the page is reached from outside: directly, or through a reverse proxy that passes each
// request on with headers saying whom it came from, over what, and to which name. Those headers
// are anyone's to send, so they are read only from the proxy the server is told of, and a request
// that carries them from elsewhere is taken as coming from beyond this computer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge {

// The page's address in a browser: "https://NAME[:PORT]" (or http://), its name in lower case.
struct PublicOrigin {
  std::string scheme;  // "https" or "http"
  std::string host;    // a name, an IPv4 address, or "[IPV6]"
  int port = 0;

  // "NAME" with the scheme's own port, else "NAME:PORT": as a browser writes it in a Host header.
  std::string authority() const;
  // "SCHEME://AUTHORITY", as a browser writes it in an Origin header.
  std::string text() const;
};

// The origin that `text` is, with nothing after it but one "/"; nullopt for anything else (a
// path, a user, a query, another scheme, a port outside 1 to 65535).
std::optional<PublicOrigin> parse_public_origin(std::string_view text);
// The origin of a URL as a browser sends it in Origin or Referer; nullopt when it has none.
std::optional<PublicOrigin> origin_of_url(std::string_view url);
bool same_origin(const PublicOrigin& one, const PublicOrigin& other);
// Whether `host` (a Host or X-Forwarded-Host value) names `origin`'s host and port.
bool names_origin(std::string_view host, const PublicOrigin& origin);

// How the page is reached from outside, when not directly.
struct PublicAccess {
  // The reverse proxy's address: only the requests from it have their forwarding headers read.
  std::optional<std::string> proxy;
  // The page's address in the browser, which a POST's Origin must name and a Host may.
  std::optional<PublicOrigin> origin;
  // The header in which the proxy names the teacher the school's sign-in let in (empty: none). It
  // is anyone's to send too, so it is believed only from the proxy.
  std::string user_header = {};
  // The domains whose teachers get an account when the proxy first names them ("school.example"
  // for ada@school.example); for others, only the accounts made beforehand sign in.
  std::vector<std::string> allowed_domains = {};
};

// Whether `text` can name a header: a token of letters, digits and - (X-Remote-User).
bool is_header_name(std::string_view text);
// Whether `text` is a domain's name: dot-separated labels of letters, digits and -.
bool is_domain_name(std::string_view text);
// Whether `name` is an address user@DOMAIN with DOMAIN one of `domains`, in any case.
bool in_allowed_domain(std::string_view name, const std::vector<std::string>& domains);

// Whether `text` is an IPv4 or IPv6 address (the proxy's, as given to --behind-proxy).
bool is_ip_address(std::string_view text);
// Whether two written addresses are one: 127.0.0.1 and ::ffff:127.0.0.1, 2001:DB8::1 and 2001:db8::1.
bool same_address(std::string_view one, std::string_view other);

// The headers of a request that a proxy sets, each the values of all its lines joined by ", ".
struct ForwardingHeaders {
  std::string forwarded = {};        // Forwarded: for=...;proto=...;host=..., one element for each proxy
  std::string forwarded_for = {};    // X-Forwarded-For
  std::string forwarded_proto = {};  // X-Forwarded-Proto
  std::string forwarded_host = {};   // X-Forwarded-Host
  std::string real_ip = {};          // X-Real-IP

  bool any() const;
};

// Where a request came from, as far as the server can know it.
struct RequestSource {
  std::string address;         // the client's: the connection's peer, or the one the proxy names
  bool forwarded = false;      // passed on by the proxy, or carrying a proxy's headers from elsewhere
  bool https = false;          // reached over HTTPS: the server's own TLS, or the proxy's
  bool through_proxy = false;  // from the proxy the server was told of
  std::string host;            // the name it was sent to: from the proxy X-Forwarded-Host, else Host
};

// The source of a request that came on a connection from `peer` (under TLS when `tls`), with its
// Host header and forwarding headers, for a server behind the proxy at `proxy` (none: behind none).
// From the proxy, the last address of X-Forwarded-For (the one the proxy itself saw; those before
// it are the client's to write), else of Forwarded, else X-Real-IP, else the proxy's own; the last
// protocol and host likewise.
RequestSource request_source(std::string_view peer, bool tls, std::string_view host_header,
                             const ForwardingHeaders& headers, const std::optional<std::string>& proxy);

enum class HostVerdict {
  kAccepted,        // the public origin's name
  kOther,           // through the proxy, to a name that is not the public origin's
  kListeningNames,  // the Host header, for the names the server listens as to decide
};
// Whether a request was sent to the page's own name. A proxy that names the host it was sent to
// (X-Forwarded-Host) must name the public origin's; so may a Host header.
HostVerdict host_verdict(const RequestSource& source, std::string_view host_header, const PublicAccess& access);

// Whether a POST comes from the page itself: its Origin, or without one its Referer, is the public
// origin or names the host it was sent to (source.host). A request with neither comes from no
// browser (a browser sends Origin with every POST), and no browser can be tricked into sending it.
bool sent_from_the_page(std::string_view origin, std::string_view referer, const RequestSource& source,
                        const PublicAccess& access);

}  // namespace sumforge
