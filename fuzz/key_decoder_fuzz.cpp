// Bytes from the keyboard as curses hands them over: characters of any code point, function-key
// codes and the ends of input that make a begun sequence final, in any order.
//
// Input: 0xFF and two bytes is a function-key code; 0xFE and three bytes a code point (taken
// modulo the Unicode range); 0xFD ends the input for now (finish); any other byte is that
// character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/real/key_decoder.h"

namespace {

using sumforge::fuzz::check;

constexpr std::uint8_t kKeyCode = 0xFF;
constexpr std::uint8_t kCodePoint = 0xFE;
constexpr std::uint8_t kFinish = 0xFD;

// Every key is a code-page-437 character (one byte), a key the PC keyboard lacks (a NUL byte
// alone) or a special key (a NUL byte and a scan code).
void check_key(const std::string& key) {
  check(!key.empty(), "a key is never empty text");
  check(key.size() <= 2, "a key is at most two bytes");
  check(key.size() == 1 || key[0] == '\0', "a two-byte key is a NUL and a scan code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sumforge::KeyDecoder decoder;
  std::size_t fed = 0;
  std::size_t keys = 0;
  auto take_keys = [&] {
    while (std::optional<std::string> key = decoder.next_key()) {
      check_key(*key);
      ++keys;
    }
    // A sequence may be cut off by anything that cannot continue it: its Escape and what came.
    check(keys <= 2 * fed, "no input gives more than two keys");
  };
  for (std::size_t at = 0; at < size; ++at) {
    std::uint8_t byte = data[at];
    if (byte == kKeyCode && at + 2 < size) {
      decoder.feed_key_code(data[at + 1] << 8 | data[at + 2]);
      at += 2;
    } else if (byte == kCodePoint && at + 3 < size) {
      char32_t code_point = static_cast<char32_t>(data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]) % 0x110000;
      decoder.feed_character(code_point);
      at += 3;
    } else if (byte == kFinish) {
      decoder.finish();
      check(!decoder.pending(), "nothing is pending once the input has ended");
      ++fed;
    } else {
      decoder.feed_character(byte);
    }
    ++fed;
    check(!decoder.inside_sequence() || decoder.pending(), "a sequence that has begun is pending");
    take_keys();
  }
  decoder.finish();
  take_keys();
  check(!decoder.pending(), "nothing is pending once the input has ended");
  return 0;
}
