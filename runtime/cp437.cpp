#include "runtime/cp437.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <stdexcept>

namespace sumforge {
namespace {

// The screen shows the control bytes as symbols; iconv maps them to controls, so they come from
// this short list (the well-known glyphs of the text-mode character generator).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t kDeleteGlyph = U'\u2302';

struct Tables {
  std::array<char32_t, 256> to_unicode{};
  std::map<char32_t, std::uint8_t> from_unicode;
};

// The upper half comes from the C library's converter, so the table is not kept by hand here.
Tables build_tables() {
  Tables tables;
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("Code page 437 converter missing from the C library");
  }
  for (int byte = 0; byte < 256; ++byte) {
    char32_t character = static_cast<char32_t>(byte);
    if (byte < 32) {
      character = kControlGlyphs[static_cast<std::size_t>(byte)];
    } else if (byte == 127) {
      character = kDeleteGlyph;
    } else if (byte > 127) {
      char in = static_cast<char>(byte);
      unsigned char out[4] = {};
      char* in_ptr = &in;
      char* out_ptr = reinterpret_cast<char*>(out);
      std::size_t in_left = 1;
      std::size_t out_left = sizeof out;
      if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1)) {
        character = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
      } else {
        character = U'?';
      }
    }
    tables.to_unicode[static_cast<std::size_t>(byte)] = character;
    if (byte != 0) tables.from_unicode.emplace(character, static_cast<std::uint8_t>(byte));
  }
  iconv_close(converter);
  return tables;
}

const Tables& tables() {
  static const Tables instance = build_tables();
  return instance;
}

// One converter per direction, opened once: opening one costs far more than converting an item.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Returns false when the input is not valid in the source encoding.
  bool convert(std::string_view in, std::string& out) {
    if (!valid()) return false;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string input(in);
    out.assign(input.size() * 4 + 4, '\0');
    char* in_ptr = input.data();
    char* out_ptr = out.data();
    std::size_t in_left = input.size();
    std::size_t out_left = out.size();
    bool ok = iconv(handle_, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
    out.resize(out.size() - out_left);
    return ok && in_left == 0;
  }

 private:
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t handle_;
};

bool utf8_to_utf32(std::string_view in, std::string& out) {
  static thread_local Converter converter("UTF-32LE", "UTF-8");
  return converter.convert(in, out);
}

bool utf32_to_utf8(std::string_view in, std::string& out) {
  static thread_local Converter converter("UTF-8", "UTF-32LE");
  return converter.convert(in, out);
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) { return tables().to_unicode[byte]; }

std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
  if (character < 128) return static_cast<std::uint8_t>(character);
  const auto& map = tables().from_unicode;
  auto found = map.find(character);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

std::string text_to_cp437(std::string_view bytes) {
  std::string wide;
  if (!utf8_to_utf32(bytes, wide)) return std::string(bytes);
  std::string text;
  text.reserve(wide.size() / 4);
  for (std::size_t i = 0; i + 4 <= wide.size(); i += 4) {
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(wide[i + k])); };
    char32_t character = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
    text += static_cast<char>(unicode_to_cp437(character).value_or('?'));
  }
  return text;
}

std::string cp437_to_utf8(std::string_view text) {
  std::string wide;
  for (char byte : text) {
    char32_t character = cp437_to_unicode(static_cast<std::uint8_t>(byte));
    for (int shift = 0; shift < 32; shift += 8) wide += static_cast<char>((character >> shift) & 0xFF);
  }
  std::string utf8;
  utf32_to_utf8(wide, utf8);
  return utf8;
}

}  // namespace sumforge
