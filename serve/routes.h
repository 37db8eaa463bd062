// The page's routes, in one table: the method and path of each, who may use it, and its handler.
// The router finds a request's route in it, and so do the answers for a path with no route (404)
// and for one asked with a method it does not take (405, with the methods it takes).
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "serve/admission.h"

namespace sumforge {

// Who may use a route.
enum class RouteAccess {
  anyone,   // the sign-in page and the style sheet
  teacher,  // a teacher signed in; with no accounts, someone at this computer
  owner,    // the same, and only for a thing the visibility rule shows them: another's is not found
};

// A request as its route's handler takes it: the parts of the path its pattern picks out, each
// decoded alone (so that a class named "Year 3/4" is one part), and who sent it.
struct Routed {
  const httplib::Request& request;
  std::vector<std::string> parts;
  Visitor visitor;
};

using RouteHandler = std::function<void(const Routed&, httplib::Response&)>;

struct Route {
  std::string_view method;  // GET also answers HEAD
  std::string pattern;      // matched whole against the path as sent, before its %XX are decoded
  RouteAccess access;
  RouteHandler handler;
};

// The path of the request as it was sent, without its query.
std::string path_as_sent(const httplib::Request& request);

class RouteTable {
 public:
  explicit RouteTable(std::vector<Route> routes);

  // The route of `method` (HEAD as GET) at `path`, with the parts its pattern picked out; none when
  // no route takes the method there.
  struct Found {
    const Route* route;
    std::vector<std::string> parts;
  };
  std::optional<Found> find(std::string_view method, const std::string& path) const;
  // The methods the routes at `path` take, as an Allow header lists them; "" when none is there.
  std::string allowed(const std::string& path) const;
  const std::vector<Route>& routes() const { return routes_; }

 private:
  std::vector<Route> routes_;
  std::vector<std::regex> patterns_;
};

}  // namespace sumforge
