#include "runtime/real/curses_terminal_strings.h"

#include <array>
#include <cctype>
#include <charconv>

namespace sumforge {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kBell = '\a';

// The line-drawing letter (of the VT100 set that terminfo's acsc maps) for a box-drawing or block
// character of code page 437; 0 for any other character. Double lines become single ones, the only
// kind that set has.
char line_drawing_letter(std::uint8_t character) {
  enum : unsigned { up = 1, down = 2, left = 4, right = 8 };
  // The arms of 0xB3 to 0xDA, in code page order.
  static constexpr std::array<unsigned, 40> kArms = {
      up | down,          up | down | left,   up | down | left,  up | down | left,   down | left,
      down | left,        up | down | left,   up | down,         down | left,        up | left,
      up | left,          up | left,          down | left,       up | right,         up | left | right,
      down | left | right, up | down | right, left | right,      up | down | left | right, up | down | right,
      up | down | right,  up | right,         down | right,      up | left | right,  down | left | right,
      up | down | right,  left | right,       up | down | left | right, up | left | right, up | left | right,
      down | left | right, down | left | right, up | right,      up | right,         down | right,
      down | right,       up | down | left | right, up | down | left | right, up | left, down | right,
  };
  if (character == 0xB0 || character == 0xB1 || character == 0xB2) return 'a';  // shades
  if (character == 0xDB) return '0';                                              // full block
  if (character < 0xB3 || character > 0xDA) return 0;
  switch (kArms[character - 0xB3]) {
    case left | right:
      return 'q';
    case up | down:
      return 'x';
    case down | right:
      return 'l';
    case down | left:
      return 'k';
    case up | right:
      return 'm';
    case up | left:
      return 'j';
    case up | down | right:
      return 't';
    case up | down | left:
      return 'u';
    case up | left | right:
      return 'v';
    case down | left | right:
      return 'w';
    default:
      return 'n';
  }
}

// What curses itself puts in for each letter where a terminal has no line-drawing set.
char ascii_for_letter(char letter) {
  switch (letter) {
    case 'q':
      return '-';
    case 'x':
      return '|';
    case 'a':
      return ':';
    case '0':
      return '#';
    default:
      return '+';
  }
}

// "rgb:" and three parts of one to four hex digits, the form in which terminals answer: bounded, so
// that the strings of the way out keep within what a crash can write.
bool is_colour_value(std::string_view value) {
  constexpr std::string_view kPrefix = "rgb:";
  if (!value.starts_with(kPrefix)) return false;
  value.remove_prefix(kPrefix.size());
  for (int part = 0; part < 3; ++part) {
    std::size_t digits = 0;
    while (digits < value.size() && std::isxdigit(static_cast<unsigned char>(value[digits]))) ++digits;
    if (digits < 1 || digits > 4) return false;
    value.remove_prefix(digits);
    if (part < 2) {
      if (!value.starts_with('/')) return false;
      value.remove_prefix(1);
    }
  }
  return value.empty();
}

// Where the string that starts at `start` (after its introducer) ends: at BEL or ESC \. Returns the
// end of the string's text and sets `next` past its terminator; npos when it is not complete yet.
std::size_t string_end(std::string_view bytes, std::size_t start, std::size_t& next) {
  for (std::size_t at = start; at < bytes.size(); ++at) {
    if (bytes[at] == kBell) {
      next = at + 1;
      return at;
    }
    if (bytes[at] == kEscape) {
      if (at + 1 >= bytes.size()) return std::string_view::npos;
      // ESC \ ends it; any other ESC begins what comes next.
      next = at + (bytes[at + 1] == '\\' ? 2 : 0);
      return at;
    }
  }
  return std::string_view::npos;
}

// "rgb:cdcd/0000/ffff" as "rgb:cd/00/ff" where each part is its two hex digits twice: the same
// colour, in fewer bytes.
std::string shortest_form(const std::string& value) {
  constexpr std::string_view kPrefix = "rgb:";
  if (value.size() != kPrefix.size() + 14 || value.compare(0, kPrefix.size(), kPrefix) != 0) return value;
  std::string shorter(kPrefix);
  for (std::size_t part = 0; part < 3; ++part) {
    std::string_view digits = std::string_view(value).substr(kPrefix.size() + part * 5, 4);
    if (part < 2 && value[kPrefix.size() + part * 5 + 4] != '/') return value;
    if (digits.substr(0, 2) != digits.substr(2, 2)) return value;
    if (part > 0) shorter += '/';
    shorter += digits.substr(0, 2);
  }
  return shorter;
}

}  // namespace

NarrowGlyph narrow_glyph(std::uint8_t character, std::string_view acsc, bool has_switch) {
  if (char letter = line_drawing_letter(character)) {
    // acsc is pairs: the VT100 letter, then what the terminal shows it with in its set.
    for (std::size_t at = 0; has_switch && at + 1 < acsc.size(); at += 2) {
      if (acsc[at] == letter) return {acsc[at + 1], true};
    }
    return {ascii_for_letter(letter), false};
  }
  if (character >= 0x20 && character < 0x7F) return {static_cast<char>(character), false};
  return {'?', false};
}

bool sets_colours_as_xterm(std::string_view initc) { return initc.starts_with("\x1b]4;"); }

std::string palette_questions(std::span<const int> colours) {
  std::string questions;
  for (int colour : colours) questions += "\x1b]4;" + std::to_string(colour) + ";?\a";
  return questions + "\x1b[c";
}

PaletteAnswers read_palette_answers(std::string_view bytes) {
  PaletteAnswers answers;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::string_view rest = bytes.substr(at);
    if (rest.starts_with("\x1b]")) {
      std::size_t next = 0;
      std::size_t end = string_end(bytes, at + 2, next);
      if (end == std::string_view::npos) break;
      // "4;N;VALUE"
      std::string_view text = bytes.substr(at + 2, end - at - 2);
      if (text.starts_with("4;")) {
        text.remove_prefix(2);
        int colour = -1;
        auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), colour);
        std::string_view value = text.substr(static_cast<std::size_t>(stop - text.data()));
        if (failure == std::errc{} && colour >= 0 && value.starts_with(';') &&
            is_colour_value(value.substr(1))) {
          answers.colours[colour] = std::string(value.substr(1));
        }
      }
      at = next;
    } else if (rest.starts_with("\x1b[?")) {
      // The attributes' answer: CSI ? digits and semicolons c.
      std::size_t end = rest.find_first_not_of("0123456789;", 3);
      if (end == std::string_view::npos) break;
      if (rest[end] == 'c') {
        answers.complete = true;
        at += end + 1;
      } else {
        answers.other += rest.substr(0, end);
        at += end;
      }
    } else {
      answers.other += bytes[at++];
    }
  }
  return answers;
}

std::string palette_restoring(std::string_view reset_all, bool as_xterm, std::span<const int> changed,
                              const std::map<int, std::string>& found) {
  std::string restoring(reset_all);
  if (!as_xterm) return restoring;
  for (int colour : changed) {
    if (!found.contains(colour)) restoring += "\x1b]104;" + std::to_string(colour) + "\a";
  }
  for (int colour : changed) {
    auto value = found.find(colour);
    if (value != found.end()) restoring += "\x1b]4;" + std::to_string(colour) + ";" + shortest_form(value->second) + "\a";
  }
  return restoring;
}

}  // namespace sumforge
