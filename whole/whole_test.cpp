#include <gtest/gtest.h>

#include <iostream>

#include "runtime/testing/fake_platform.h"
#include "whole/whole.h"

namespace sumforge::whole {
namespace {

using testing::FakePlatform;

const std::vector<ProgramEntry> kPrograms = {{"WHOLE", run_whole}};

TEST(WholeRun, Draft) {
  FakePlatform fake;
  fake.settings["SUMFORGE_SEED"] = "7";
  fake.type("4");
  fake.type("3\r2\r15\r ");
  auto run = testing::run_program(fake, kPrograms, "WHOLE");
  std::cout << run.errors << "\n";
  for (int r = 1; r <= 25; ++r) std::cout << fake.screen.row_text(r) << "|\n";
  std::cout << fake.printed;
}

}  // namespace
}  // namespace sumforge::whole
