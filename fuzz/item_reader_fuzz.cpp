// Any file as CDE.DAT, handed out in reads of any size. The first byte picks the read size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/item_reader.h"

namespace {

using sumforge::ItemReader;
using sumforge::fuzz::check;

class PieceSource : public sumforge::ByteSource {
 public:
  PieceSource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t count = std::min({size, piece_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

std::vector<std::string> read_all(std::string_view bytes, std::size_t piece) {
  ItemReader reader(std::make_unique<PieceSource>(bytes, piece));
  std::vector<std::string> items;
  // Each item read before the end takes at least its line end or comma, so a file of n bytes
  // cannot hold more than n items.
  while (!reader.at_end()) {
    check(items.size() < bytes.size(), "the reader reaches the end of the file");
    items.push_back(reader.read_item());
    // Conversion to code page 437 never lengthens the bytes kept.
    check(items.back().size() <= ItemReader::kItemLimit, "an item holds at most kItemLimit bytes");
  }
  check(reader.read_item().empty(), "an item read at the end is empty text");
  check(reader.at_end(), "the end of the file stays the end");
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t piece = std::size_t{data[0]} + 1;
  std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  check(read_all(file, piece) == read_all(file, file.size() + 1), "reads of any size give the same items");
  return 0;
}
