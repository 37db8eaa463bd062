/*
 * Checks how a stream of bytes is split into items, using sources made in memory, so that no file
 * is needed. A source is handed to an ItemReader, read_all drains it, and the list that comes out
 * is compared with the expected one. The cases cover separators and end marks, the change to code
 * page 437, and the byte limit on an item, including a character that straddles it.
 */
#include "runtime/item_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace sumforge {
namespace {

// Hands out a string at most `chunk` bytes per read, so that line ends can fall between reads.
class StringSource : public ByteSource {
 public:
  StringSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // The smallest of three limits: the caller's room, the chunk, and what is left. Once all is
    // handed out the last is 0, which is how a ByteSource reports its end; a `chunk` of 0 would
    // report it at once.
    std::size_t count = std::min({size, chunk_, bytes_.size() - position_});
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

// A line of `length` copies of `filler` and then `rest`, made as it is read, never held whole.
class LongLineSource : public ByteSource {
 public:
  LongLineSource(std::size_t length, char filler, std::string rest)
      : length_(length), filler_(filler), rest_(std::move(rest)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t count = 0;
    // `position_` runs through the filler and on into `rest_` and carries over between calls, so a
    // read may stop anywhere, even between the two parts.
    for (; count < size && position_ < length_ + rest_.size(); ++count, ++position_) {
      buffer[count] = position_ < length_ ? filler_ : rest_[position_ - length_];
    }
    return count;
  }

 private:
  std::size_t length_;
  char filler_;
  std::string rest_;
  std::size_t position_ = 0;
};

// at_end must come before each read_item: it steps over line ends, so those that close the file do
// not add an empty item.
std::vector<std::string> read_all(ItemReader& reader) {
  std::vector<std::string> items;
  while (!reader.at_end()) items.push_back(reader.read_item());
  return items;
}

std::vector<std::string> items_of(const std::string& bytes, std::size_t chunk) {
  ItemReader reader(std::make_unique<StringSource>(bytes, chunk));
  return read_all(reader);
}

using Items = std::vector<std::string>;

TEST(ItemReader, SplitsLinesAndCommasIntoItems) {
  const struct {
    std::string bytes;
    Items expected;
  } kCases[] = {
      {"12345678TEST SCHOOL\r\n", {"12345678TEST SCHOOL"}},
      {"a,b, c\r\n", {"a", "b", "c"}},
      {"first\nsecond\n", {"first", "second"}},
      {"   lead\r\n", {"lead"}},
      {"trailing  \r\n", {"trailing  "}},
      {"a, ,b", {"a", "", "b"}},
      {"mac\rline", {"mac", "line"}},
      {"no line end", {"no line end"}},
      {"last\r\n\x1a", {"last"}},
      {"last\x1a", {"last"}},
      {"a\r\n\r\n\n\r\n", {"a"}},
      {"", {}},
      {"\x1a", {}},
      {"\r\n", {}},
      {"\xef\xbb\xbf" "12345678TEST SCHOOL\r\n", {"12345678TEST SCHOOL"}},  // UTF-8 byte order mark
  };
  // One byte at a time splits every CR LF and the byte order mark across reads; 4096 hands over
  // all the bytes of a case in one read.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
    for (const auto& c : kCases) {
      EXPECT_EQ(items_of(c.bytes, chunk), c.expected) << '"' << c.bytes << "\" read " << chunk << " at a time";
    }
  }
}

TEST(ItemReader, EmptyFileIsAtEndAtOnceAndReadsEmptyText) {
  ItemReader reader(std::make_unique<StringSource>("", 4096));
  EXPECT_TRUE(reader.at_end());
  // Reading past the end must give empty text rather than fail, and the at_end after it shows that
  // the end stays reached.
  EXPECT_EQ(reader.read_item(), "");
  EXPECT_TRUE(reader.at_end());
}

TEST(ItemReader, TurnsUtf8IntoCodePage437AndKeepsOtherBytes) {
  const struct {
    std::string bytes;
    std::string expected;
  } kCases[] = {
      {"caf\xc3\xa9", "caf\x82"},            // é
      {"\xe2\x95\x90\xe2\x95\x97", "\xcd\xbb"},  // ═╗
      {"\xe2\x82\xac 5", "? 5"},              // € is not in code page 437
      {"caf\x82 \xcd", "caf\x82 \xcd"},       // already code page 437
      {"\xc3\xa9\xff", "\xc3\xa9\xff"},       // one bad byte: the whole item is taken as it is
  };
  for (const auto& c : kCases) EXPECT_EQ(items_of(c.bytes + "\r\n", 4096), Items{c.expected}) << c.bytes;
}

TEST(ItemReader, KeepsOnlyTheFirstBytesOfAHugeLine) {
  ItemReader reader(std::make_unique<LongLineSource>(10'000'000, 'x', "\r\nnext\r\n"));
  EXPECT_EQ(read_all(reader), (Items{std::string(ItemReader::kItemLimit, 'x'), "next"}));
}

TEST(ItemReader, CharacterCutByTheLimitIsDroppedAndAWholeOneKept) {
  const std::string e_acute = "\xc3\xa9";
  const std::string double_bar = "\xe2\x95\x90";
  const std::size_t limit = ItemReader::kItemLimit;
  // Lines of letters up to near the limit, then a character that the limit may cut.
  const struct {
    // How many one-byte letters come before `rest`. With limit - 1 only the first byte of the
    // two-byte é fits, so it is dropped; with limit - 2 it ends exactly on the limit and stays.
    std::size_t letters;
    std::string rest;
    std::string kept_after_letters;
  } kCases[] = {
      {limit - 1, e_acute + "bbb", ""},
      {limit - 2, e_acute + "bbb", "\x82"},
      {limit - 2, e_acute, "\x82"},
      {limit - 2, double_bar, ""},
      {limit - 3, double_bar + "bbb", "\xcd"},
      {limit - 1, "\xc9", "\xc9"},  // code page 437 that fits is left whole
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.letters << " letters, then " << c.rest.size() << " bytes");
    Items items = items_of(std::string(c.letters, 'a') + c.rest + "\n", 4096);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].substr(0, c.letters), std::string(c.letters, 'a'));
    // std::min keeps the start within the string, since substr throws when it lies beyond the end.
    EXPECT_EQ(items[0].substr(std::min(c.letters, items[0].size())), c.kept_after_letters);
  }
}

}  // namespace
}  // namespace sumforge
