#include "service/marking.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sumforge {
namespace {

ProposedMark proposed(const std::string& code, int problem, scan::Verdict verdict) {
  return {code, 1, problem, "42", {"42", verdict, 0.9}, {}};
}

// Two sheets: A7QF3M scanned whole with problem 2 unsure, B7QF3M with one of its two pages.
MarkingProposal proposal() {
  MarkingProposal marks;
  marks.sheets = {{"A7QF3M", 1, std::nullopt, 2, 1, 1, 1, 0, 1}, {"B7QF3M", 2, std::nullopt, 2, 2, 1, 0, 0, 1}};
  marks.problems = {proposed("A7QF3M", 1, scan::Verdict::right), proposed("A7QF3M", 2, scan::Verdict::unsure),
                    proposed("B7QF3M", 1, scan::Verdict::unsure)};
  return marks;
}

TEST(ConfirmationRefusal, AsksForEveryUnsureProblemOfASheetScannedWhole) {
  struct Case {
    const char* name;
    std::vector<MarkDecision> decisions;
    const char* refusal;  // a part of it; nullptr: none
  };
  const std::vector<Case> cases{
      {"nothing decided", {}, "A7QF3M/2"},
      {"the unsure one decided", {{"A7QF3M", 2, false}}, nullptr},
      {"a sure one flipped too", {{"A7QF3M", 2, true}, {"A7QF3M", 1, false}}, nullptr},
      {"a problem not proposed", {{"A7QF3M", 2, true}, {"A7QF3M", 3, true}}, "A7QF3M/3 is no problem"},
  };
  for (const Case& test : cases) {
    const std::optional<std::string> refusal = confirmation_refusal(proposal(), test.decisions);
    if (!test.refusal) {
      EXPECT_FALSE(refusal) << test.name << ": " << refusal.value_or("");
    } else {
      ASSERT_TRUE(refusal) << test.name;
      EXPECT_NE(refusal->find(test.refusal), std::string::npos) << test.name << ": " << *refusal;
      EXPECT_EQ(refusal->find("B7QF3M"), std::string::npos) << test.name << ": a sheet not scanned whole waits";
    }
  }
}

}  // namespace
}  // namespace sumforge
