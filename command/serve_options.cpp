/*
 * Defines the server's options once and converts them both ways: add_serve_options fills a
 * ServeCommandLine, options() makes ServeOptions of it, and serve_arguments writes those out in a
 * form add_serve_options can parse again.
 */
#include "command/serve_options.h"

#include <algorithm>

namespace sumforge {

ServeOptions ServeCommandLine::options() const {
  ServeOptions options;
  options.listen = listen;
  // Either file name is enough to ask for TLS; the mutual `needs` below makes the parser demand
  // both options or neither.
  if (!tls_certificate.empty() || !tls_key.empty()) options.tls = TlsFiles{tls_certificate, tls_key};
  return options;
}

void add_serve_options(CLI::App& app, ServeCommandLine& line) {
  app.add_option("--listen", line.listen,
                 "where to listen (default " + std::string(kDefaultListen) +
                     ", this computer only; 0.0.0.0:PORT serves the school network)")
      ->type_name("ADDR:PORT")
      ->check(CLI::Validator(
          [](const std::string& address) {
            // Refused here, where the report shows it escaped on one line.
            const bool control = std::any_of(address.begin(), address.end(), [](char character) {
              // The cast keeps bytes above 127 out of the control range: as a signed char, 0xC3
              // would be -61 and count as below 32.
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
}

// Gives two strings without TLS and six with it.
std::vector<std::string> serve_arguments(const ServeOptions& options) {
  std::vector<std::string> arguments = {"--listen", options.listen};
  if (options.tls) {
    arguments.insert(arguments.end(), {"--tls-cert", options.tls->certificate, "--tls-key", options.tls->key});
  }
  return arguments;
}

}  // namespace sumforge
