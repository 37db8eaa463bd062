#include "runtime/item_reader.h"

#include "runtime/cp437.h"

namespace sumforge {
namespace {
constexpr int kEnd = -1;
constexpr int kCtrlZ = 26;
}  // namespace

ItemReader::ItemReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

int ItemReader::peek() {
  if (finished_) return kEnd;
  if (position_ == buffer_.size()) {
    buffer_.resize(4096);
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
  for (int byte = peek(); byte != kEnd && byte != ',' && byte != '\n' && byte != '\r'; byte = peek()) {
    if (bytes.size() < kItemLimit) bytes += static_cast<char>(byte);
    next();
  }
  int ending = next();
  if (ending == '\r' && peek() == '\n') next();
  // A multi-byte character cut by the limit would make the whole item look like code page 437.
  if (bytes.size() == kItemLimit) {
    std::size_t cut = bytes.size();
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0 && (static_cast<unsigned char>(bytes[cut - 1]) & 0xC0) == 0xC0) bytes.resize(cut - 1);
  }
  return text_to_cp437(bytes);
}

}  // namespace sumforge
