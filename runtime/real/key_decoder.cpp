#include "runtime/real/key_decoder.h"

#include <curses.h>

#include <array>
#include <string_view>

#include "runtime/cp437.h"

namespace sumforge {
namespace {

// PC scan codes of the special keys.
constexpr unsigned char kF1 = 0x3B;  // F1 to F10 follow one another
constexpr unsigned char kF11 = 0x85;
constexpr unsigned char kF12 = 0x86;
constexpr unsigned char kHome = 0x47;
constexpr unsigned char kUp = 0x48;
constexpr unsigned char kPageUp = 0x49;
constexpr unsigned char kLeft = 0x4B;
constexpr unsigned char kRight = 0x4D;
constexpr unsigned char kEnd = 0x4F;
constexpr unsigned char kDown = 0x50;
constexpr unsigned char kPageDown = 0x51;
constexpr unsigned char kInsert = 0x52;
constexpr unsigned char kDelete = 0x53;
constexpr unsigned char kShiftTab = 0x0F;
constexpr unsigned char kCtrlAt = 0x03;

// Parameters longer than any known key's are cut here; such a sequence is an unknown key anyway.
constexpr std::size_t kParameterLimit = 8;

std::string special(unsigned char scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

std::string function_key(int number) {
  if (number <= 10) return special(static_cast<unsigned char>(kF1 + number - 1));
  return special(number == 11 ? kF11 : kF12);
}

std::string key_code_text(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(12)) return function_key(code - KEY_F(0));
  switch (code) {
    case KEY_ENTER:
      return "\r";
    case KEY_BACKSPACE:
      return "\b";
    case KEY_UP:
      return special(kUp);
    case KEY_DOWN:
      return special(kDown);
    case KEY_LEFT:
      return special(kLeft);
    case KEY_RIGHT:
      return special(kRight);
    case KEY_HOME:
      return special(kHome);
    case KEY_END:
      return special(kEnd);
    case KEY_PPAGE:
      return special(kPageUp);
    case KEY_NPAGE:
      return special(kPageDown);
    case KEY_IC:
      return special(kInsert);
    case KEY_DC:
      return special(kDelete);
    case KEY_BTAB:
      return special(kShiftTab);
    // The numeric keypad's corners and centre in application mode: its digit keys.
    case KEY_A1:
      return "7";
    case KEY_A3:
      return "9";
    case KEY_B2:
      return "5";
    case KEY_C1:
      return "1";
    case KEY_C3:
      return "3";
    default:
      return kUnknownKey;
  }
}

// "ESC [ n ~" keys of the xterm, VT220 and rxvt families.
std::string tilde_key(std::string_view number) {
  struct Entry {
    std::string_view number;
    int function;             // F-key number, or 0
    unsigned char scan_code;  // when not an F key
  };
  static constexpr std::array<Entry, 20> kTable = {{
      {"1", 0, kHome},     {"2", 0, kInsert}, {"3", 0, kDelete}, {"4", 0, kEnd}, {"5", 0, kPageUp},
      {"6", 0, kPageDown}, {"7", 0, kHome},   {"8", 0, kEnd},    {"11", 1, 0},   {"12", 2, 0},
      {"13", 3, 0},        {"14", 4, 0},      {"15", 5, 0},      {"17", 6, 0},   {"18", 7, 0},
      {"19", 8, 0},        {"20", 9, 0},      {"21", 10, 0},     {"23", 11, 0},  {"24", 12, 0},
  }};
  for (const Entry& entry : kTable) {
    if (entry.number == number) return entry.function ? function_key(entry.function) : special(entry.scan_code);
  }
  return kUnknownKey;
}

// Arrow, Home and End keys share their final bytes in CSI and SS3 sequences.
std::optional<std::string> cursor_key(char final_byte) {
  switch (final_byte) {
    case 'A':
      return special(kUp);
    case 'B':
      return special(kDown);
    case 'C':
      return special(kRight);
    case 'D':
      return special(kLeft);
    case 'H':
      return special(kHome);
    case 'F':
      return special(kEnd);
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::feed_character(char32_t character) {
  switch (state_) {
    case State::idle:
      if (character == U'\x1b') {
        state_ = State::escape;
      } else {
        emit_character(character);
      }
      return;
    case State::escape:
      if (character == U'[' || character == U'O') {
        state_ = character == U'[' ? State::csi : State::ss3;
        parameters_.clear();
      } else if (character == U']') {
        state_ = State::osc;
        parameters_.clear();
      } else if (character == U'\x1b') {
        // Two Escapes in a row: the first was a lone one.
        emit("\x1b");
      } else {
        state_ = State::idle;
        emit_alt(character);
      }
      return;
    default:
      feed_byte_in_sequence(character);
  }
}

void KeyDecoder::feed_byte_in_sequence(char32_t character) {
  if (state_ == State::osc) {
    // BEL or the one-character string terminator end it; an Escape may begin ESC \.
    if (character == U'\a' || character == U'\x9c') {
      state_ = State::idle;
      keep_answer();
    } else if (character == U'\x1b') {
      state_ = State::osc_escape;
    } else {
      // An answer is short plain text; one that is not is read to its end and not kept (marked by a
      // NUL, after which the text grows no more).
      if (parameters_.size() <= kLongestAnswer) {
        parameters_ += character < 0x80 && parameters_.size() < kLongestAnswer ? static_cast<char>(character) : '\0';
      }
    }
    return;
  }
  if (state_ == State::osc_escape) {
    state_ = State::idle;
    // ESC \ ends the string; an Escape with anything else ends it too, unkept, and begins what follows.
    if (character == U'\\') {
      keep_answer();
    } else {
      feed_character(U'\x1b');
      feed_character(character);
    }
    return;
  }
  if (state_ == State::linux_function) {
    state_ = State::idle;
    emit(character >= U'A' && character <= U'E' ? function_key(static_cast<int>(character - U'A') + 1) : kUnknownKey);
    return;
  }
  if (state_ == State::csi && character == U'[' && parameters_.empty()) {
    state_ = State::linux_function;
    return;
  }
  if (character >= 0x20 && character <= 0x3F) {
    if (parameters_.size() < kParameterLimit) parameters_ += static_cast<char>(character);
    return;
  }
  State sequence = state_;
  state_ = State::idle;
  if (character >= 0x40 && character <= 0x7E) {
    if (sequence == State::csi) {
      end_csi(static_cast<char>(character));
    } else {
      end_ss3(static_cast<char>(character));
    }
    return;
  }
  // A byte that cannot be part of a sequence cuts it short and counts as a key of its own.
  emit(kUnknownKey);
  feed_character(character);
}

void KeyDecoder::end_csi(char final_byte) {
  // The terminal's answer to the attributes' request, CSI ? ... c.
  if (final_byte == 'c' && parameters_.starts_with('?')) return;
  if (parameters_.empty()) {
    if (auto key = cursor_key(final_byte)) return emit(*key);
    return emit(final_byte == 'Z' ? special(kShiftTab) : kUnknownKey);
  }
  emit(final_byte == '~' ? tilde_key(parameters_) : kUnknownKey);
}

void KeyDecoder::end_ss3(char final_byte) {
  // Keypad keys in application mode: "ESC O j" to "ESC O y" are * + , - . / and the digits.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (!parameters_.empty()) return emit(kUnknownKey);
  if (auto key = cursor_key(final_byte)) return emit(*key);
  if (final_byte >= 'P' && final_byte <= 'S') return emit(function_key(final_byte - 'P' + 1));
  if (final_byte == 'M') return emit("\r");
  if (final_byte == 'X') return emit("=");
  if (final_byte >= 'j' && final_byte <= 'y') {
    return emit(std::string(1, kKeypad[static_cast<std::size_t>(final_byte - 'j')]));
  }
  emit(kUnknownKey);
}

void KeyDecoder::feed_key_code(int code) {
  if (state_ == State::escape) {
    // Escape and a function key together: Alt with that key.
    state_ = State::idle;
    return emit(kUnknownKey);
  }
  if (state_ != State::idle) {
    state_ = State::idle;
    emit(kUnknownKey);
  }
  emit(key_code_text(code));
}

void KeyDecoder::finish() {
  switch (state_) {
    case State::idle:
      return;
    case State::escape:
      emit("\x1b");
      break;
    case State::ss3:
      // "ESC O" and no more is Alt with the letter O.
      if (parameters_.empty()) {
        emit_alt(U'O');
      } else {
        emit(kUnknownKey);
      }
      break;
    default:
      emit(kUnknownKey);
  }
  state_ = State::idle;
}

void KeyDecoder::keep_answer() {
  if (parameters_.find('\0') == std::string::npos && answers_.size() < kMostAnswers) answers_.push_back(parameters_);
  parameters_.clear();
}

std::optional<std::string> KeyDecoder::next_answer() {
  if (answers_.empty()) return std::nullopt;
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::optional<std::string> KeyDecoder::next_key() {
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::emit(std::string key) { keys_.push_back(std::move(key)); }

void KeyDecoder::emit_character(char32_t character) {
  if (character == U'\r' || character == U'\n') return emit("\r");
  if (character == U'\x7f' || character == U'\b') return emit("\b");
  if (character == U'\0') return emit(special(kCtrlAt));
  if (character < 0x80) return emit(std::string(1, static_cast<char>(character)));
  if (auto byte = unicode_to_cp437(character)) return emit(std::string(1, static_cast<char>(*byte)));
  emit(kUnknownKey);
}

void KeyDecoder::emit_alt(char32_t character) {
  // Alt with a letter or digit gives the scan code of that key, row by row of the PC keyboard.
  struct Row {
    std::string_view keys;
    unsigned char first_scan_code;
  };
  static constexpr std::array<Row, 4> kRows = {
      {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}, {"1234567890", 0x78}}};
  char32_t lower = character >= U'A' && character <= U'Z' ? character + (U'a' - U'A') : character;
  if (lower < 0x80) {
    for (const Row& row : kRows) {
      std::size_t position = row.keys.find(static_cast<char>(lower));
      if (position != std::string_view::npos) {
        return emit(special(static_cast<unsigned char>(row.first_scan_code + position)));
      }
    }
  }
  emit(kUnknownKey);
}

}  // namespace sumforge
