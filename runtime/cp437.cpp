/*
 * Translates between code page 437 and Unicode in both directions. One table, built at compile
 * time, gives each byte its glyph; a second, made from the first and sorted by character, finds
 * the byte for a glyph by binary search. Text coming in is decoded one character at a time by
 * next_utf8() and looked up in the sorted table, and a single bad sequence makes text_to_cp437()
 * hand back its input untouched. Text going out needs only the first table and append_utf8(). The
 * tables are constant, so no call depends on an earlier one.
 */
#include "runtime/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sumforge {
namespace {

// Every byte's glyph: the control bytes as the symbols the text screen draws for them (the
// well-known glyphs of the text-mode character generator), ASCII as itself, the upper half as code
// page 437 has it (the test checks this half against the C library's converter).
constexpr std::array<char32_t, 256> kGlyphs = [] {
  // The position is the byte itself, so the order of the entries must not change; byte 0 shows as
  // a blank.
  constexpr std::array<char32_t, 32> kControlGlyphs = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  constexpr char32_t kDeleteGlyph = U'\u2302';
  // Position 0 is byte 128. Byte 0x82, which is 130, finds U+00E9 at position 2.
  constexpr std::array<char32_t, 128> kUpperHalf = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
  };
  std::array<char32_t, 256> glyphs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (byte < 32) {
      glyphs[byte] = kControlGlyphs[byte];
    } else if (byte < 127) {
      glyphs[byte] = static_cast<char32_t>(byte);
    } else if (byte == 127) {
      glyphs[byte] = kDeleteGlyph;
    } else {
      glyphs[byte] = kUpperHalf[byte - 128];
    }
  }
  return glyphs;
}();

// The glyphs of bytes 1 to 255 in the order of their characters, for finding a character's byte.
// Byte 0 shows as a blank too, and a blank is byte 32.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 255> kBytesByGlyph = [] {
  std::array<std::pair<char32_t, std::uint8_t>, 255> pairs{};
  for (std::size_t byte = 1; byte < 256; ++byte) pairs[byte - 1] = {kGlyphs[byte], static_cast<std::uint8_t>(byte)};
  // Pairs compare by character first, which is the order lower_bound() in unicode_to_cp437()
  // relies on.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}();

// Writes one, two or three bytes by the size of the character: U+00E9 becomes C3 A9 and U+2550
// becomes E2 95 90. There is no four-byte form, so a character above U+FFFF must not be passed.
void append_utf8(std::string& text, char32_t character) {
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    text += static_cast<char>(0xC0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    // Every glyph of the table is in the Basic Multilingual Plane.
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace

// `at` must lie inside `bytes`, since the lead byte is read before any length is checked. It moves
// only on success, once the whole sequence has passed.
std::optional<char32_t> next_utf8(std::string_view bytes, std::size_t& at) {
  auto byte = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return static_cast<char32_t>(bytes[at++]);
  std::size_t length = 0;
  char32_t character = 0;
  // The smallest character that needs this length. Anything below it is an overlong form: E0 80 AF
  // decodes to 0x2F, under 0x800, and is refused.
  char32_t lowest = 0;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    lowest = 0x10000;
  } else {
    // Continuation bytes, C0, C1 and F5 upwards cannot begin a character.
    return std::nullopt;
  }
  // Keeps the loop below from reading past the end when the text is cut short within a character.
  if (bytes.size() - at < length) return std::nullopt;
  for (std::size_t index = 1; index < length; ++index) {
    const unsigned char continuation = byte(at + index);
    if ((continuation & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (continuation & 0x3F);
  }
  // The lead byte alone does not settle the range: F4 90 80 80 has a valid lead but gives
  // 0x110000.
  if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
  at += length;
  return character;
}

char32_t cp437_to_unicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
  // ASCII and control characters keep their own value and are not looked up, so a line feed stays
  // byte 10, though that byte's glyph U+25D9 finds it as well.
  if (character < 128) return static_cast<std::uint8_t>(character);
  // Paired with 0, the lowest byte value, the search stops at the first entry whose character is
  // not smaller. That may be the next larger character, hence the comparison that follows.
  auto found = std::lower_bound(kBytesByGlyph.begin(), kBytesByGlyph.end(), std::pair<char32_t, std::uint8_t>{character, 0});
  if (found == kBytesByGlyph.end() || found->first != character) return std::nullopt;
  return found->second;
}

std::string text_to_cp437(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::optional<char32_t> character = next_utf8(bytes, at);
    // What was converted so far is dropped, so the result is never a mixture of converted and raw
    // bytes.
    if (!character) return std::string(bytes);
    text += static_cast<char>(unicode_to_cp437(*character).value_or('?'));
  }
  return text;
}

std::string cp437_to_utf8(std::string_view text) {
  std::string utf8;
  // No glyph in the table takes more than three bytes.
  utf8.reserve(text.size() * 3);
  // char may be signed, so without the cast a byte from 128 up could become a negative index.
  for (char byte : text) append_utf8(utf8, kGlyphs[static_cast<std::uint8_t>(byte)]);
  return utf8;
}

}  // namespace sumforge
