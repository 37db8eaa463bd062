#include "serve/made_set_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sumforge {
namespace {

MadeSet set_of(std::size_t bytes, int sheet_number) { return MadeSet{std::string(bytes, 'p'), "", {sheet_number}}; }

// Gives -1 for a set that is gone, so the sheet numbers in these tests must not be -1.
int sheet_of(const MadeSetStore& store, const std::string& token) {
  auto set = store.find(token);
  return set ? set->sheet_numbers.front() : -1;
}

TEST(MadeSetStore, TokensAreLongRandomAndDistinct) {
  std::set<std::string> tokens;
  for (int i = 0; i < 1000; ++i) {
    const std::string token = random_token();
    ASSERT_EQ(token.size(), 32u);
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 1000u);
}

// Bounded by bytes alone: many small sets stay together, and a large one pushes out only as many
// of the oldest as its room needs.
TEST(MadeSetStore, TheOldestGoFirstPastTheBytes) {
  MadeSetStore store(100, 50);
  std::vector<std::string> small;
  for (int sheet = 1; sheet <= 10; ++sheet) small.push_back(store.add(set_of(10, sheet)).value());
  for (int sheet = 1; sheet <= 10; ++sheet) EXPECT_EQ(sheet_of(store, small[sheet - 1]), sheet);
  const std::string large = store.add(set_of(35, 11)).value();
  for (int sheet = 1; sheet <= 4; ++sheet) EXPECT_EQ(sheet_of(store, small[sheet - 1]), -1) << sheet;
  for (int sheet = 5; sheet <= 10; ++sheet) EXPECT_EQ(sheet_of(store, small[sheet - 1]), sheet);
  EXPECT_EQ(sheet_of(store, large), 11);
  EXPECT_EQ(sheet_of(store, "0123456789abcdef0123456789abcdef"), -1);
}

// A set larger than one set's share is refused, and keeps every other set where it is.
TEST(MadeSetStore, ASetLargerThanItsShareIsRefusedAndTakesNothing) {
  MadeSetStore store(100, 50);
  const std::string first = store.add(set_of(30, 1)).value();
  const std::string second = store.add(set_of(30, 2)).value();
  EXPECT_FALSE(store.add(set_of(51, 3)));
  EXPECT_FALSE(store.add(MadeSet{std::string(26, 'p'), std::string(25, 'k'), {4}}));
  EXPECT_EQ(sheet_of(store, first), 1);
  EXPECT_EQ(sheet_of(store, second), 2);
  EXPECT_EQ(sheet_of(store, store.add(set_of(50, 5)).value()), 5);
  EXPECT_EQ(sheet_of(store, first), -1);
  EXPECT_EQ(sheet_of(store, second), 2);
}

}  // namespace
}  // namespace sumforge
