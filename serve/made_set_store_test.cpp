/*
 * Checks the form of the tokens and the order in which the store evicts sets. Each set is a block
 * of filler of a chosen size with one sheet number, which the tests use to tell which set came
 * back.
 */
#include "serve/made_set_store.h"

#include <gtest/gtest.h>

#include <set>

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

TEST(MadeSetStore, TheOldestGoFirstPastTheCountOrTheSize) {
  MadeSetStore store(3, 100);
  const std::string first = store.add(set_of(10, 1));
  const std::string second = store.add(set_of(10, 2));
  const std::string third = store.add(set_of(10, 3));
  EXPECT_EQ(sheet_of(store, first), 1);
  // The fourth set passes the limit of three, so the first goes and 30 bytes remain.
  const std::string fourth = store.add(set_of(10, 4));
  EXPECT_EQ(sheet_of(store, first), -1);
  EXPECT_EQ(sheet_of(store, second), 2);
  // 30 and 85 make 115 bytes: dropping the second leaves 105, dropping the third leaves 95, and
  // the fourth stays.
  const std::string large = store.add(set_of(85, 5));
  EXPECT_EQ(sheet_of(store, second), -1);
  EXPECT_EQ(sheet_of(store, third), -1);
  EXPECT_EQ(sheet_of(store, fourth), 4);
  EXPECT_EQ(sheet_of(store, large), 5);
  EXPECT_EQ(sheet_of(store, "0123456789abcdef0123456789abcdef"), -1);
}

TEST(MadeSetStore, TheNewestStaysEvenWhenItAloneIsLargerThanTheBound) {
  MadeSetStore store(3, 100);
  const std::string small = store.add(set_of(10, 1));
  const std::string huge = store.add(set_of(500, 2));
  EXPECT_EQ(sheet_of(store, small), -1);
  EXPECT_EQ(sheet_of(store, huge), 2);
}

}  // namespace
}  // namespace sumforge
