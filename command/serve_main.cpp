// sumforge-serve --listen ADDR:PORT: the web server on the worksheet engine, which `sumforge serve`
// runs in its own place once it has read its options.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "command/engine_service.h"
#include "runtime/real/real_platform.h"
#include "serve/server.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() != 2 || arguments[0] != "--listen") {
    std::cerr << "usage: sumforge serve [--listen ADDR:PORT]" << std::endl;
    return sumforge::kServeBadArguments;
  }
  sumforge::CommandContext context{
      sumforge::environment_setting,
      [] { return sumforge::kExitUsage; },
      [](const std::string&) { return sumforge::kExitUsage; },
      std::cout,
      std::cerr,
  };
  sumforge::EngineWorksheetService service(context);
  return sumforge::serve(service, arguments[1], std::cout, std::cerr);
}
