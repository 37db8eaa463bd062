// Code page 437, the screen's and the printer's character set, and its Unicode equivalents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

// The glyph a code-page-437 byte shows on the text screen: box-drawing lines, accented letters,
// and for the control bytes 1-31 and 127 the symbols the screen draws for them (smileys, arrows).
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte of code page 437 that shows `character`, if there is one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

// Text from a file: valid UTF-8 becomes code page 437 (characters it lacks become "?"); any other
// byte sequence is taken as code page 437 already.
std::string text_to_cp437(std::string_view bytes);

// The next character of valid UTF-8 at `at`, which moves past it; none, leaving `at`, for a
// sequence that is not (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> next_utf8(std::string_view bytes, std::size_t& at);

// The UTF-8 form of code-page-437 text, each byte shown as its glyph.
std::string cp437_to_utf8(std::string_view text);

}  // namespace sumforge
