#include "runtime/item_reader.h"

#include <string_view>

#include "runtime/cp437.h"

namespace sumforge {
namespace {
constexpr int kEnd = -1;
constexpr int kCtrlZ = 26;
constexpr std::size_t kBufferSize = 4096;
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Drops the UTF-8 sequence at the end of `bytes` when the item limit cut it short; a whole last
// character stays.
void drop_cut_character(std::string& bytes) {
  auto is_continuation = [&](std::size_t at) { return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
  std::size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 3 && is_continuation(lead - 1)) --lead;
  if (lead == 0) return;
  --lead;
  unsigned char first = static_cast<unsigned char>(bytes[lead]);
  std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (bytes.size() - lead < length) bytes.resize(lead);
}

}  // namespace

ItemReader::ItemReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
  // Some editors start a UTF-8 file with a byte order mark; it is no part of the first item.
  buffer_.resize(kBufferSize);
  std::size_t got = 0;
  while (got < kByteOrderMark.size()) {
    std::size_t more = source_->read(buffer_.data() + got, buffer_.size() - got);
    if (more == 0) break;
    got += more;
  }
  buffer_.resize(got);
  if (std::string_view(buffer_.data(), got).starts_with(kByteOrderMark)) position_ = kByteOrderMark.size();
}

int ItemReader::peek() {
  if (finished_) return kEnd;
  if (position_ == buffer_.size()) {
    buffer_.resize(kBufferSize);
    std::size_t got = source_->read(buffer_.data(), buffer_.size());
    buffer_.resize(got);
    position_ = 0;
    if (got == 0) {
      finished_ = true;
      return kEnd;
    }
  }
  int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == kCtrlZ) {
    finished_ = true;
    return kEnd;
  }
  return byte;
}

int ItemReader::next() {
  int byte = peek();
  if (byte != kEnd) ++position_;
  return byte;
}

bool ItemReader::at_end() {
  while (peek() == '\r' || peek() == '\n') next();
  return peek() == kEnd;
}

std::string ItemReader::read_item() {
  while (peek() == ' ') next();
  std::string bytes;
  bool cut = false;
  for (int byte = peek(); byte != kEnd && byte != ',' && byte != '\n' && byte != '\r'; byte = peek()) {
    if (bytes.size() < kItemLimit) {
      bytes += static_cast<char>(byte);
    } else {
      cut = true;
    }
    next();
  }
  int ending = next();
  if (ending == '\r' && peek() == '\n') next();
  // A multi-byte character cut by the limit would make the whole item look like code page 437.
  if (cut) drop_cut_character(bytes);
  return text_to_cp437(bytes);
}

}  // namespace sumforge
