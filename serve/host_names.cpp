#include "serve/host_names.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "runtime/ascii_case.h"

namespace sumforge {

std::string address_text(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const in6_addr& in6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&in6)) {
      inet_ntop(AF_INET, &in6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &in6, text, sizeof text);
    }
  }
  return text;
}

int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

bool is_wildcard_address(std::string_view host) { return host == "0.0.0.0" || host == "::"; }

bool is_loopback_address(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

bool listens_beyond_this_computer(std::string_view host) {
  return !is_loopback_address(host) && ascii_lowered(host) != "localhost";
}

HostNames::HostNames(const ListenAddress& bound, bool tls)
    : wildcard_(is_wildcard_address(bound.host)),
      loopback_(!listens_beyond_this_computer(bound.host)),
      port_(bound.port),
      default_port_(tls ? 443 : 80) {
  names_.push_back(ascii_lowered(bound.host));
  if (!wildcard_) return;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr) continue;
      sockaddr_storage address{};
      if (entry->ifa_addr->sa_family == AF_INET) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in));
      } else if (entry->ifa_addr->sa_family == AF_INET6) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in6));
      } else {
        continue;
      }
      names_.push_back(address_text(address));
    }
    freeifaddrs(interfaces);
  }
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) == 0 && name[0] != '\0') {
    const std::string host_name = ascii_lowered(name.data());
    names_.push_back(host_name);
    if (host_name.find('.') == std::string::npos) names_.push_back(host_name + ".local");
  }
}

bool HostNames::accepts(std::string_view host, std::string_view local_address) const {
  std::string_view name = host;
  std::string_view port_text;
  if (name.starts_with('[')) {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    port_text = name.substr(close + 1);
    name = name.substr(1, close - 1);
    if (!port_text.empty() && !port_text.starts_with(':')) return false;
  } else if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
    port_text = name.substr(colon);
    name = name.substr(0, colon);
  }
  int port = default_port_;
  if (!port_text.empty()) {
    port_text.remove_prefix(1);
    const auto [end, fault] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (port_text.empty() || fault != std::errc() || end != port_text.data() + port_text.size()) return false;
  }
  if (port != port_) return false;
  if (name.ends_with('.')) name.remove_suffix(1);
  if (name.empty()) return false;
  const std::string lower = ascii_lowered(name);
  if (std::find(names_.begin(), names_.end(), lower) != names_.end()) return true;
  if ((loopback_ || wildcard_) &&
      (lower == "localhost" || lower.ends_with(".localhost") || is_loopback_address(lower))) {
    return true;
  }
  return wildcard_ && lower == ascii_lowered(local_address);
}

std::vector<std::string> reachable_urls(const ListenAddress& bound, bool tls) {
  if (!is_wildcard_address(bound.host)) return {address_url(bound, tls)};
  const bool ipv6 = bound.host == "::";
  std::vector<std::string> urls;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
        continue;
      }
      sockaddr_storage address{};
      if (entry->ifa_addr->sa_family == AF_INET) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in));
      } else if (ipv6 && entry->ifa_addr->sa_family == AF_INET6) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in6));
        // A link-local address is only opened with the interface's name, which browsers do not take.
        if (IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)) continue;
      } else {
        continue;
      }
      std::string url = address_url({address_text(address), bound.port}, tls);
      if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
    }
    freeifaddrs(interfaces);
  }
  if (urls.empty()) urls.push_back(address_url({ipv6 ? "::1" : "127.0.0.1", bound.port}, tls));
  return urls;
}

}  // namespace sumforge
