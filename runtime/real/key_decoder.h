// Turns what the curses keyboard reader returns (characters and function-key codes) into the key
// texts of the Display seam. Escape sequences the terminal database does not know come through as
// Escape followed by their bytes; they are gathered here into one key, so that F5 never reads as
// the keys "1" and "5". What the terminal sends of its own (the answers to the palette questions
// that came after the start stopped waiting for them) is no key, and is dropped here.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace sumforge {

// Special keys are a NUL byte and the key's PC scan code, as the PC keyboard reports them; a key
// the PC keyboard lacks is the NUL byte alone.
inline const std::string kUnknownKey(1, '\0');

class KeyDecoder {
 public:
  // A character that the reader returned as such (a Unicode code point).
  void feed_character(char32_t character);
  // A function-key code (KEY_F(5), KEY_UP, ...) that the reader returned.
  void feed_key_code(int code);
  // Ends a begun sequence as it stands, for when no more input is coming: a lone Escape, or an
  // Alt key, or an unknown key.
  void finish();

  // Escape was read and what it begins is not complete yet.
  bool pending() const { return state_ != State::idle; }
  // More than the Escape of a sequence was read, so its rest may still be on its way.
  bool inside_sequence() const { return state_ != State::idle && state_ != State::escape; }

  // The oldest decoded key, taken from the queue.
  std::optional<std::string> next_key();
  // The oldest string the terminal itself sent (ESC ] TEXT, ended by BEL or ESC \), as TEXT: an
  // answer to a question, which is never a key. Only short plain text is kept.
  std::optional<std::string> next_answer();

 private:
  // osc: inside an operating system command string (ESC ]), up to BEL or ESC \; osc_escape: an
  // Escape inside one.
  enum class State { idle, escape, csi, ss3, linux_function, osc, osc_escape };

  void feed_byte_in_sequence(char32_t character);
  void end_csi(char final_byte);
  void end_ss3(char final_byte);
  void emit(std::string key);
  void emit_character(char32_t character);
  void emit_alt(char32_t character);
  void keep_answer();

  static constexpr std::size_t kLongestAnswer = 256;
  static constexpr std::size_t kMostAnswers = 64;

  State state_ = State::idle;
  std::string parameters_;  // parameter and intermediate bytes of the sequence being read, or the string's text
  std::deque<std::string> keys_;
  std::deque<std::string> answers_;
};

}  // namespace sumforge
