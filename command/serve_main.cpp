// sumforge-serve [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE] [--behind-proxy ADDR --origin URL
// [--user-header HEADER [--allow-domain DOMAIN]...]]:
// the web server on the worksheet engine, which `sumforge serve` runs in its own place with the
// options it was given.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "service/engine_service.h"
#include "command/help_format.h"
#include "command/serve_options.h"
#include "runtime/real/real_platform.h"
#include "serve/server.h"

int main(int argc, char** argv) {
  CLI::App app("The web server of sumforge serve", "sumforge serve");
  app.formatter(sumforge::worded_help());
  sumforge::ServeCommandLine line;
  sumforge::add_serve_options(app, line);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& refusal) {
    std::cerr << "sumforge serve: " << refusal.what() << std::endl;
    return sumforge::kServeBadArguments;
  }
  sumforge::EngineWorksheetService service(sumforge::environment_setting, std::cerr);
  return sumforge::serve(service, line.options(), std::cout, std::cerr);
}
