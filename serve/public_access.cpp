#include "serve/public_access.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "runtime/ascii_case.h"

namespace sumforge {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The part of a list after its last comma.
std::string_view last_item(std::string_view list) {
  const std::size_t comma = list.rfind(',');
  return trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// The IPv4 or IPv6 address in `text`, as a peer's address is written, without brackets or port:
// "192.0.2.7", "192.0.2.7:4711", "[2001:db8::1]:4711", "2001:db8::1"; empty when it holds none
// ("unknown", an obfuscated "_name").
std::string address_in(std::string_view text) {
  text = unquoted(trimmed(text));
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return "";
    text = text.substr(1, close - 1);
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    text = text.substr(0, text.find(':'));
  }
  return is_ip_address(text) ? std::string(text) : "";
}

// The value of `name` in the last element of a Forwarded header; empty when it has none.
std::string forwarded_value(std::string_view header, std::string_view name) {
  for (std::string_view pairs = last_item(header); !pairs.empty();) {
    const std::size_t end = std::min(pairs.find(';'), pairs.size());
    const std::string_view pair = trimmed(pairs.substr(0, end));
    pairs.remove_prefix(std::min(end + 1, pairs.size()));
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && equal_ignoring_ascii_case(trimmed(pair.substr(0, equals)), name)) {
      return std::string(unquoted(trimmed(pair.substr(equals + 1))));
    }
  }
  return "";
}

// "HOST[:PORT]" split, HOST lowered and an IPv6 address kept in its brackets; nullopt when malformed.
std::optional<std::pair<std::string, std::optional<int>>> host_and_port(std::string_view authority) {
  if (authority.empty()) return std::nullopt;
  std::string_view host = authority;
  std::string_view port_text;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !is_ip_address(authority.substr(1, close - 1))) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port_text = rest.substr(1);
      if (port_text.empty()) return std::nullopt;
    }
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port_text = authority.substr(colon + 1);
      if (port_text.empty()) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
      const bool allowed =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
      if (!allowed) return std::nullopt;
    }
  }
  std::optional<int> port;
  if (!port_text.empty()) {
    int number = 0;
    const auto [end, fault] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), number);
    if (fault != std::errc() || end != port_text.data() + port_text.size() || number < 1 || number > 65535) {
      return std::nullopt;
    }
    port = number;
  }
  return std::pair{ascii_lowered(host), port};
}

std::optional<PublicOrigin> origin_from(std::string_view scheme, std::string_view authority) {
  const std::string lowered = ascii_lowered(scheme);
  if (lowered != "https" && lowered != "http") return std::nullopt;
  const auto parts = host_and_port(authority);
  if (!parts) return std::nullopt;
  return PublicOrigin{lowered, parts->first, parts->second.value_or(default_port(lowered))};
}

// The 16 bytes of an address, an IPv4 one as ::ffff:A.B.C.D; nullopt for no address.
std::optional<std::array<unsigned char, 16>> address_bytes(std::string_view text) {
  const std::string address(text);
  std::array<unsigned char, 16> bytes{};
  in_addr ipv4{};
  if (::inet_pton(AF_INET, address.c_str(), &ipv4) == 1) {
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(bytes.data() + 12, &ipv4, 4);
    return bytes;
  }
  in6_addr ipv6{};
  if (::inet_pton(AF_INET6, address.c_str(), &ipv6) == 1) {
    std::memcpy(bytes.data(), ipv6.s6_addr, 16);
    return bytes;
  }
  return std::nullopt;
}

}  // namespace

std::string PublicOrigin::authority() const {
  return port == default_port(scheme) ? host : host + ":" + std::to_string(port);
}

std::string PublicOrigin::text() const { return scheme + "://" + authority(); }

std::optional<PublicOrigin> parse_public_origin(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view authority = text.substr(scheme_end + 3);
  if (authority.ends_with('/')) authority.remove_suffix(1);
  return origin_from(text.substr(0, scheme_end), authority);
}

std::optional<PublicOrigin> origin_of_url(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return origin_from(url.substr(0, scheme_end), authority);
}

bool same_origin(const PublicOrigin& one, const PublicOrigin& other) {
  return one.scheme == other.scheme && one.host == other.host && one.port == other.port;
}

bool names_origin(std::string_view host, const PublicOrigin& origin) {
  const auto parts = host_and_port(trimmed(host));
  return parts && parts->first == origin.host && parts->second.value_or(default_port(origin.scheme)) == origin.port;
}

bool is_header_name(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool is_domain_name(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  for (std::string_view rest = text;;) {
    const std::size_t dot = std::min(rest.find('.'), rest.size());
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' || !is_header_name(label)) {
      return false;
    }
    if (dot == rest.size()) return true;
    rest.remove_prefix(dot + 1);
  }
}

bool in_allowed_domain(std::string_view name, const std::vector<std::string>& domains) {
  const std::size_t at = name.find('@');
  if (at == 0 || at == std::string_view::npos || name.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view domain = name.substr(at + 1);
  return std::any_of(domains.begin(), domains.end(),
                     [&](const std::string& allowed) { return equal_ignoring_ascii_case(domain, allowed); });
}

bool is_ip_address(std::string_view text) { return address_bytes(text).has_value(); }

bool same_address(std::string_view one, std::string_view other) {
  const auto first = address_bytes(one);
  return first && first == address_bytes(other);
}

bool ForwardingHeaders::any() const {
  return !forwarded.empty() || !forwarded_for.empty() || !forwarded_proto.empty() || !forwarded_host.empty() ||
         !real_ip.empty();
}

RequestSource request_source(std::string_view peer, bool tls, std::string_view host_header,
                             const ForwardingHeaders& headers, const std::optional<std::string>& proxy) {
  RequestSource source{std::string(peer), headers.any(), tls, false, std::string(host_header)};
  if (!proxy || !same_address(peer, *proxy)) return source;
  source.forwarded = true;
  source.through_proxy = true;
  for (const std::string& named :
       {address_in(last_item(headers.forwarded_for)), address_in(forwarded_value(headers.forwarded, "for")),
        address_in(headers.real_ip)}) {
    if (!named.empty()) {
      source.address = named;
      break;
    }
  }
  std::string proto = std::string(last_item(headers.forwarded_proto));
  if (proto.empty()) proto = forwarded_value(headers.forwarded, "proto");
  source.https = tls || equal_ignoring_ascii_case(proto, "https");
  std::string host = std::string(last_item(headers.forwarded_host));
  if (host.empty()) host = forwarded_value(headers.forwarded, "host");
  if (!host.empty()) source.host = host;
  return source;
}

HostVerdict host_verdict(const RequestSource& source, std::string_view host_header, const PublicAccess& access) {
  if (access.origin && names_origin(source.host, *access.origin)) return HostVerdict::kAccepted;
  if (source.through_proxy && source.host != host_header) return HostVerdict::kOther;
  return HostVerdict::kListeningNames;
}

bool sent_from_the_page(std::string_view origin, std::string_view referer, const RequestSource& source,
                        const PublicAccess& access) {
  if (origin.empty() && referer.empty()) return true;
  // A browser that hides where a form came from sends "Origin: null": not provably this site.
  const std::optional<PublicOrigin> sender = origin_of_url(origin.empty() ? referer : origin);
  if (!sender) return false;
  if (access.origin && same_origin(*sender, *access.origin)) return true;
  return sender->scheme == (source.https ? "https" : "http") && names_origin(source.host, *sender);
}

}  // namespace sumforge
