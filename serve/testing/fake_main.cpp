// sumforge-serve-fake [--listen ADDR:PORT]: the server on the fake worksheet service, for the
// browser test and the load check, which start it as they would start `sumforge serve`.
#include <iostream>
#include <string_view>
#include <vector>

#include "serve/server.h"
#include "serve/testing/fake_worksheet_service.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  std::string_view listen = sumforge::kDefaultListen;
  if (arguments.size() == 2 && arguments[0] == "--listen") {
    listen = arguments[1];
  } else if (!arguments.empty()) {
    std::cerr << "usage: sumforge-serve-fake [--listen ADDR:PORT]" << std::endl;
    return sumforge::kServeBadArguments;
  }
  sumforge::testing::FakeWorksheetService service;
  return sumforge::serve(service, listen, std::cout, std::cerr);
}
