// The options of `sumforge serve`, which it hands on to sumforge-serve as they were given.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "serve/server.h"

namespace sumforge {

struct ServeCommandLine {
  std::string listen = std::string(kDefaultListen);
  std::string tls_certificate;
  std::string tls_key;
  std::string behind_proxy;
  std::string origin;
  std::optional<int> retention_days;
  std::string user_header;
  std::vector<std::string> allowed_domains;

  ServeOptions options() const;
};

// --listen ADDR:PORT, --tls-cert FILE with --tls-key FILE (each needs the other), and
// --behind-proxy ADDR with --origin URL (the first needs the second), --user-header HEADER (needs
// --behind-proxy) with --allow-domain DOMAIN, as often as there are domains (needs --user-header),
// --retention DAYS.
void add_serve_options(CLI::App& app, ServeCommandLine& line);

// The command line of sumforge-serve for `options`, without the program's name.
std::vector<std::string> serve_arguments(const ServeOptions& options);

}  // namespace sumforge
