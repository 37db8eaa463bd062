// Reading a text file item by item, as the programs read CDE.DAT.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sumforge {

// A file's bytes, read front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes; returns how many, 0 at the end. Throws RuntimeFault on a read error.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Splits a file into items: an item is the rest of a line, or its part before a comma, with leading
// blanks dropped. Line ends (LF, CR LF or CR) and a Ctrl-Z (byte 26, the end of a DOS text file)
// are not part of any item, nor are empty lines at the end of the file, nor the byte order mark
// some editors put at the start of a UTF-8 file. Each item is turned into
// code page 437 (see text_to_cp437). Only the first kItemLimit bytes of an item are kept, so that a
// huge line cannot exhaust memory; the rest of it is read and dropped.
class ItemReader {
 public:
  static constexpr std::size_t kItemLimit = 1024;

  explicit ItemReader(std::unique_ptr<ByteSource> source);
  bool at_end();
  // The next item; empty text at the end of the file.
  std::string read_item();

 private:
  int peek();
  int next();

  std::unique_ptr<ByteSource> source_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  bool finished_ = false;
};

}  // namespace sumforge
