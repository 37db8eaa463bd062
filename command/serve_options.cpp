#include "command/serve_options.h"

#include <algorithm>

namespace sumforge {
namespace {

// The school's sign-in in front of the page: the proxy names the teacher it let in.
void add_sign_in_options(CLI::App& app, ServeCommandLine& line, CLI::Option* proxy) {
  CLI::Option* header =
      app.add_option("--user-header", line.user_header,
                     "sign in as the teacher this header of the proxy's names (X-Remote-User), believed from the "
                     "proxy alone; a request without it signs in with a password as before")
          ->type_name("HEADER")
          ->check(CLI::Validator(
              [](const std::string& name) {
                return is_header_name(name) ? std::string() : "\"" + name + "\" is no header name";
              },
              ""));
  header->needs(proxy);
  app.add_option("--allow-domain", line.allowed_domains,
                 "make an account, without a password, for a teacher of this domain whom the proxy names "
                 "first (school.example for ada@school.example); more than once for more domains")
      ->type_name("DOMAIN")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](const std::string& domain) {
            return is_domain_name(domain) ? std::string() : "\"" + domain + "\" is no domain name";
          },
          ""))
      ->needs(header);
}

}  // namespace

ServeOptions ServeCommandLine::options() const {
  ServeOptions options;
  options.listen = listen;
  if (!tls_certificate.empty() || !tls_key.empty()) options.tls = TlsFiles{tls_certificate, tls_key};
  if (!behind_proxy.empty()) options.access.proxy = behind_proxy;
  if (!origin.empty()) options.access.origin = parse_public_origin(origin);
  options.retention_days = retention_days;
  options.access.user_header = user_header;
  options.access.allowed_domains = allowed_domains;
  return options;
}

namespace {

// Up to a hundred years: a day count that a time in seconds holds.
constexpr int kLongestRetention = 36525;

void add_retention_option(CLI::App& app, ServeCommandLine& line) {
  app.add_option("--retention", line.retention_days,
                 "retires each class (its pupils' names, notes and scores) whose newest sheet is older than this many "
                 "days, at the start and then daily")
      ->type_name("DAYS")
      ->check(CLI::Range(1, kLongestRetention));
}

}  // namespace

void add_serve_options(CLI::App& app, ServeCommandLine& line) {
  app.add_option("--listen", line.listen,
                 "where to listen (default " + std::string(kDefaultListen) +
                     ", this computer only; 0.0.0.0:PORT serves the school network)")
      ->type_name("ADDR:PORT")
      ->check(CLI::Validator(
          [](const std::string& address) {
            // Refused here, where the report shows it escaped on one line.
            const bool control = std::any_of(address.begin(), address.end(), [](char character) {
              return static_cast<unsigned char>(character) < 32 || character == 127;
            });
            return control ? "\"" + address + "\" is no ADDR:PORT" : std::string();
          },
          ""));
  CLI::Option* certificate =
      app.add_option("--tls-cert", line.tls_certificate, "serve HTTPS with this certificate (PEM, with its chain)")
          ->type_name("FILE");
  CLI::Option* key =
      app.add_option("--tls-key", line.tls_key, "the certificate's private key (PEM)")->type_name("FILE");
  certificate->needs(key);
  key->needs(certificate);
  CLI::Option* proxy =
      app.add_option("--behind-proxy", line.behind_proxy,
                     "serve behind the reverse proxy at this address, whose forwarding headers (Forwarded, "
                     "X-Forwarded-For, -Proto, -Host) say whom each request is from")
          ->type_name("ADDR")
          ->check(CLI::Validator(
              [](const std::string& address) {
                return is_ip_address(address) ? std::string() : "\"" + address + "\" is no IPv4 or IPv6 address";
              },
              ""));
  CLI::Option* origin =
      app.add_option("--origin", line.origin,
                     "the page's address in the browser, as https://NAME[:PORT]: forms must come from there")
          ->type_name("URL")
          ->check(CLI::Validator(
              [](const std::string& url) {
                return parse_public_origin(url) ? std::string()
                                                : "\"" + url + "\" is no https://NAME[:PORT] (nor http://NAME[:PORT])";
              },
              ""));
  proxy->needs(origin);
  add_retention_option(app, line);
  add_sign_in_options(app, line, proxy);
}

std::vector<std::string> serve_arguments(const ServeOptions& options) {
  std::vector<std::string> arguments = {"--listen", options.listen};
  if (options.tls) {
    arguments.insert(arguments.end(), {"--tls-cert", options.tls->certificate, "--tls-key", options.tls->key});
  }
  if (options.access.proxy) arguments.insert(arguments.end(), {"--behind-proxy", *options.access.proxy});
  if (options.access.origin) arguments.insert(arguments.end(), {"--origin", options.access.origin->text()});
  if (options.retention_days) arguments.insert(arguments.end(), {"--retention", std::to_string(*options.retention_days)});
  if (!options.access.user_header.empty()) {
    arguments.insert(arguments.end(), {"--user-header", options.access.user_header});
  }
  for (const std::string& domain : options.access.allowed_domains) {
    arguments.insert(arguments.end(), {"--allow-domain", domain});
  }
  return arguments;
}

}  // namespace sumforge
