/*
 * Checks the code page tables and the UTF-8 decoding through the public functions. The upper half
 * is compared with iconv as an independent source, while the control glyphs, which belong to the
 * screen and not to that converter, are checked by a few samples and by a round trip over the
 * bytes 1 to 255. The parameterized cases cover whole texts: converted, partly replaced by "?", or
 * returned as they came.
 */
#include "runtime/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace sumforge {
namespace {

// The upper half as the C library's converter has code page 437.
char32_t library_glyph(std::uint8_t byte) {
  // UTF-32LE fixes the byte order, so iconv writes no byte order mark and one character fills the
  // four bytes of `out` exactly.
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  char in = static_cast<char>(byte);
  unsigned char out[4] = {};
  char* in_ptr = &in;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  EXPECT_NE(iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1)) << int{byte};
  iconv_close(converter);
  // Put together from the lowest byte up, whatever the byte order of the machine.
  return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

TEST(Cp437Test, TheUpperHalfIsTheLibrarysCodePage) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(byte)), library_glyph(static_cast<std::uint8_t>(byte)))
        << byte;
  }
}

TEST(Cp437Test, EveryByteButNulComesBackFromItsGlyph) {
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  EXPECT_EQ(text_to_cp437(cp437_to_utf8(bytes)), bytes);
  // NUL shows as a blank, and a blank is byte 32.
  EXPECT_EQ(text_to_cp437(cp437_to_utf8(std::string(1, '\0'))), " ");
}

TEST(Cp437Test, ControlBytesShowAsTheScreensSymbols) {
  EXPECT_EQ(cp437_to_utf8("\x1b\x07\x7f"), "\u2190\u2022\u2302");
  EXPECT_EQ(cp437_to_utf8("\xc9\xcd\xbb"), "\u2554\u2550\u2557");
}

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores. The
// texts are std::string so that a case can contain a NUL, given with its length.
struct TextCase {
  const char* name;
  std::string in;
  std::string out;
};

class TextToCp437Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToCp437Test, ValidUtf8IsConvertedAnythingElseKeptAsItIs) {
  EXPECT_EQ(text_to_cp437(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextToCp437Test,
    ::testing::Values(TextCase{"ascii", "Hillside 1", "Hillside 1"},
                      TextCase{"accents", "Ecole \u00e9l\u00e9mentaire", "Ecole \x82l\x82mentaire"},
                      TextCase{"outside_the_code_page", "A\u2013B \U0001F600", "A?B ?"},
                      TextCase{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
                      TextCase{"code_page_already", "\x82l\x82ve", "\x82l\x82ve"},
                      TextCase{"cut_short", "caf\xc3", "caf\xc3"},
                      TextCase{"lone_continuation", "\x80x", "\x80x"},
                      TextCase{"overlong_slash", "\xc0\xaf", "\xc0\xaf"},
                      TextCase{"overlong_three_bytes", "\xe0\x80\xaf", "\xe0\x80\xaf"},
                      TextCase{"surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
                      TextCase{"past_the_last_character", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
                      TextCase{"last_character", "\xf4\x8f\xbf\xbf", "?"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// U+00A0 must find its own byte 0xFF and not the ordinary blank, and a character the code page
// lacks must give nothing, not its nearest neighbour in the sorted table.
TEST(Cp437Test, CharactersFindTheirBytes) {
  EXPECT_EQ(unicode_to_cp437(U'A'), 'A');
  EXPECT_EQ(unicode_to_cp437(U'\u2550'), 0xCD);
  EXPECT_EQ(unicode_to_cp437(U'\u00A0'), 0xFF);
  EXPECT_EQ(unicode_to_cp437(U'\u263A'), 0x01);
  EXPECT_EQ(unicode_to_cp437(U'\u2013'), std::nullopt);
}

}  // namespace
}  // namespace sumforge
