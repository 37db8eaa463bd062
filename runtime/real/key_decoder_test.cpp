/*
 * Plays scripted reader input into a KeyDecoder and compares the keys and answers that come out.
 * Inputs are Codes lists, built by text, escape and key_code and joined with +, and feed passes
 * each entry to the decoder's character or key-code method. The table tests use a fresh decoder
 * for each case and call finish before they empty a queue. The last test instead feeds one decoder
 * in steps, without finish, to look at its state between them.
 */
#include "runtime/real/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumforge {
namespace {

// What the curses reader hands over: characters, or function-key codes.
struct Code {
  bool is_key_code;
  std::uint32_t value;
};
using Codes = std::vector<Code>;

Codes text(std::u32string_view characters) {
  Codes codes;
  for (char32_t character : characters) codes.push_back({false, character});
  return codes;
}
// Escape and what follows it (written apart, as "\x1b" would swallow a following hex digit).
Codes escape(std::u32string_view rest) { return text(U"\x1b" + std::u32string(rest)); }
// The outer braces make a list of one and the inner ones its Code. The cast is needed because
// braces refuse the narrowing from int to an unsigned type.
Codes key_code(int code) { return {{true, static_cast<std::uint32_t>(code)}}; }
// The left list is taken by value, so appending leaves the caller's list as it was.
Codes operator+(Codes left, const Codes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The braces list two characters, so the NUL counts as content, where a plain C string would end
// at it. special(0x3F) is the two bytes 00 3F, and differs from kUnknownKey by its length.
std::string special(char scan_code) { return std::string{'\0', scan_code}; }

void feed(KeyDecoder& decoder, const Codes& codes) {
  for (const Code& code : codes) {
    if (code.is_key_code) {
      decoder.feed_key_code(static_cast<int>(code.value));
    } else {
      decoder.feed_character(code.value);
    }
  }
}

// Every key the codes give once no more input comes.
std::vector<std::string> decode(const Codes& codes) {
  KeyDecoder decoder;
  feed(decoder, codes);
  // Without this, input that could still go on would give no key: Escape alone, or Escape and O,
  // becomes a key only when the decoder hears that nothing follows.
  decoder.finish();
  std::vector<std::string> keys;
  while (auto key = decoder.next_key()) keys.push_back(*key);
  return keys;
}

struct OneKey {
  const char* what;
  Codes input;
  std::string key;
};

TEST(KeyDecoderTest, EachInputGivesExactlyOneKey) {
  const std::string f1 = special(0x3B), f5 = special(0x3F), home = special(0x47), end = special(0x4F);
  // Several spellings of one key share an expected value: KEY_F(5) and Escape [15~ both give 00
  // 3F. With a modifier, as in Escape [15;2~, the result must be the unknown key and not the plain
  // one.
  const std::vector<OneKey> cases = {
      {"digit", text(U"5"), "5"},
      {"blank", text(U" "), " "},
      {"letter", text(U"a"), "a"},
      {"accented letter as code page 437", text(U"\u00e9"), "\x82"},
      {"character code page 437 lacks", text(U"\u20ac"), kUnknownKey},
      {"Ctrl-@", text(std::u32string(1, U'\0')), special(0x03)},
      {"RETURN", text(U"\r"), "\r"},
      {"line feed", text(U"\n"), "\r"},
      {"keypad Enter code", key_code(KEY_ENTER), "\r"},
      {"keypad Enter sequence", escape(U"OM"), "\r"},
      {"Delete byte", text(U"\x7f"), "\b"},
      {"Ctrl-H", text(U"\b"), "\b"},
      {"Backspace code", key_code(KEY_BACKSPACE), "\b"},
      {"lone Escape", escape(U""), "\x1b"},
      {"F5 code", key_code(KEY_F(5)), f5},
      {"F5 sequence", escape(U"[15~"), f5},
      {"F1 code", key_code(KEY_F(1)), f1},
      {"F1 SS3", escape(U"OP"), f1},
      {"F1 Linux console", escape(U"[[A"), f1},
      {"F10 sequence", escape(U"[21~"), special(0x44)},
      {"F12 sequence", escape(U"[24~"), special(static_cast<char>(0x86))},
      {"Up CSI", escape(U"[A"), special(0x48)},
      {"Down SS3", escape(U"OB"), special(0x50)},
      {"Right CSI", escape(U"[C"), special(0x4D)},
      {"Left code", key_code(KEY_LEFT), special(0x4B)},
      {"Home code", key_code(KEY_HOME), home},
      {"Home CSI H", escape(U"[H"), home},
      {"Home SS3 H", escape(U"OH"), home},
      {"Home VT220", escape(U"[1~"), home},
      {"Home rxvt", escape(U"[7~"), home},
      {"End code", key_code(KEY_END), end},
      {"End CSI F", escape(U"[F"), end},
      {"End SS3 F", escape(U"OF"), end},
      {"End VT220", escape(U"[4~"), end},
      {"End rxvt", escape(U"[8~"), end},
      {"Delete sequence", escape(U"[3~"), special(0x53)},
      {"Shift-Tab", escape(U"[Z"), special(0x0F)},
      {"keypad 0 in application mode", escape(U"Op"), "0"},
      {"keypad centre code", key_code(KEY_B2), "5"},
      {"Alt+x", escape(U"x"), special(0x2D)},
      {"Alt+Q (shifted)", escape(U"Q"), special(0x10)},
      {"Alt+1", escape(U"1"), special(0x78)},
      {"Alt+O: SS3 that never goes on", escape(U"O"), special(0x18)},
      {"Alt+punctuation", escape(U";"), kUnknownKey},
      {"Alt with a function key", escape(U"") + key_code(KEY_UP), kUnknownKey},
      {"CSI that never ends", escape(U"["), kUnknownKey},
      {"Ctrl+Up", escape(U"[1;5A"), kUnknownKey},
      {"Shift+F5 is not F5", escape(U"[15;2~"), kUnknownKey},
      {"unknown CSI with parameters", escape(U"[200~"), kUnknownKey},
      {"CSI with intermediate bytes", escape(U"[1 q"), kUnknownKey},
      {"overlong CSI", escape(U"[" + std::u32string(100, U'1') + U"~"), kUnknownKey},
      {"unknown function-key code", key_code(KEY_F(20)), kUnknownKey},
  };
  for (const OneKey& one : cases) {
    // The whole list is compared, so a lost key and a surplus one both fail. The overlong sequence
    // must thus give one unknown key and let none of its digits through.
    EXPECT_EQ(decode(one.input), std::vector<std::string>{one.key}) << one.what;
  }
}

TEST(KeyDecoderTest, StreamsKeepEveryKeyInOrder) {
  const std::string f5 = special(0x3F);
  struct Stream {
    const char* what;
    Codes input;
    std::vector<std::string> keys;
  };
  // A sequence that is cut short gives its own key first, and what cut it is still read: Escape [1
  // and then RETURN give the unknown key and "\r".
  const std::vector<Stream> cases = {
      {"keys typed ahead around F5", text(U"1") + escape(U"[15~") + text(U"2"), {"1", f5, "2"}},
      {"two Escapes at once", escape(U"") + escape(U""), {"\x1b", "\x1b"}},
      {"a control byte cuts a sequence short", escape(U"[1") + text(U"\r"), {kUnknownKey, "\r"}},
      {"a function-key code cuts a sequence short", escape(U"[1") + key_code(KEY_F(5)), {kUnknownKey, f5}},
      // The terminal's answers to the palette questions, come after the start stopped waiting.
      {"a colour answer ended by BEL", text(U"1") + escape(U"]4;1;rgb:cdcd/0000/0000\a") + text(U"2"), {"1", "2"}},
      {"a colour answer ended by ESC \\", escape(U"]4;1;rgb:cd/00/00") + escape(U"\\") + text(U"\r"), {"\r"}},
      {"the attributes' answer", escape(U"[?62;22c") + text(U"q"), {"q"}},
      {"an Escape that is not ESC \\ ends the string and begins a key", escape(U"]4;1") + escape(U"[A"),
       {special(0x48)}},
  };
  for (const Stream& stream : cases) EXPECT_EQ(decode(stream.input), stream.keys) << stream.what;
}

// The terminal's own strings are handed over as answers, apart from the keys: only whole, short,
// plain ones.
TEST(KeyDecoderTest, KeepsTheTerminalsAnswersApartFromTheKeys) {
  struct Answers {
    const char* what;
    Codes input;
    std::vector<std::string> answers;
  };
  // A string that is not kept is dropped whole rather than shortened: 4;1; and 300 letters make
  // 304 characters, over the limit of 256, and only the answer after it comes out.
  const std::vector<Answers> cases = {
      {"ended by BEL, between keys", text(U"1") + escape(U"]4;1;rgb:cdcd/0000/0000\a") + text(U"2"),
       {"4;1;rgb:cdcd/0000/0000"}},
      {"ended by ESC \\, two in a row", escape(U"]4;1;rgb:cd/00/00") + escape(U"\\") + escape(U"]4;2;rgb:0/cd/0\a"),
       {"4;1;rgb:cd/00/00", "4;2;rgb:0/cd/0"}},
      {"ended by the one-character terminator", escape(U"]4;3;rgb:1/2/3\x9c"), {"4;3;rgb:1/2/3"}},
      {"cut short by an Escape", escape(U"]4;1") + escape(U"[A"), {}},
      {"not plain text", escape(U"]4;1;rgb:\u00e9\a"), {}},
      {"too long", escape(U"]4;1;" + std::u32string(300, U'a') + U"\a") + escape(U"]4;2;rgb:1/1/1\a"),
       {"4;2;rgb:1/1/1"}},
      {"never ended", escape(U"]4;1;rgb:1/1/1"), {}},
  };
  for (const Answers& stream : cases) {
    KeyDecoder decoder;
    feed(decoder, stream.input);
    // Ending the input must not release a string whose terminator never came; the last case
    // expects no answer.
    decoder.finish();
    std::vector<std::string> answers;
    while (auto answer = decoder.next_answer()) answers.push_back(*answer);
    EXPECT_EQ(answers, stream.answers) << stream.what;
  }
}

// The platform decides from these when to stop waiting for the rest of a sequence.
TEST(KeyDecoderTest, TellsWhetherASequenceIsUnderWay) {
  KeyDecoder decoder;
  // A lone Escape may be the key itself or the start of a sequence, so pending is true while
  // inside_sequence is still false, and no key is given out yet.
  feed(decoder, escape(U""));
  EXPECT_TRUE(decoder.pending());
  EXPECT_FALSE(decoder.inside_sequence());
  EXPECT_EQ(decoder.next_key(), std::nullopt);

  feed(decoder, text(U"[15"));
  EXPECT_TRUE(decoder.inside_sequence());
  EXPECT_EQ(decoder.next_key(), std::nullopt);

  // The final byte completes Escape [15~ across three feeds, so the key is ready without finish.
  feed(decoder, text(U"~"));
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.next_key(), special(0x3F));
}

}  // namespace
}  // namespace sumforge
