#include "serve/routes.h"

#include <utility>

namespace sumforge {

std::string path_as_sent(const httplib::Request& request) {
  const std::string& target = request.target;
  return target.substr(0, target.find('?'));
}

RouteTable::RouteTable(std::vector<Route> routes) : routes_(std::move(routes)) {
  for (const Route& route : routes_) patterns_.emplace_back(route.pattern);
}

std::optional<RouteTable::Found> RouteTable::find(std::string_view method, const std::string& path) const {
  const std::string_view asked = method == "HEAD" ? "GET" : method;
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    std::smatch match;
    if (routes_[i].method != asked || !std::regex_match(path, match, patterns_[i])) continue;
    Found found{&routes_[i], {}};
    for (std::size_t part = 1; part < match.size(); ++part) {
      found.parts.push_back(httplib::detail::decode_url(match[part].str(), false));
    }
    return found;
  }
  return std::nullopt;
}

std::string RouteTable::allowed(const std::string& path) const {
  std::string methods;
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    if (!std::regex_match(path, patterns_[i])) continue;
    const std::string method(routes_[i].method);
    if (methods.find(method) != std::string::npos) continue;
    methods += (methods.empty() ? "" : ", ") + method;
  }
  return methods;
}

}  // namespace sumforge
