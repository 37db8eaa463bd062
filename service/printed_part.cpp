#include "service/printed_part.h"

#include <algorithm>

namespace sumforge {

namespace {

constexpr std::string_view kElite = "\x1bM";
constexpr std::string_view kPica = "\x1bP";

}  // namespace

Pitch pitch_after(std::string_view bytes, Pitch start) {
  PrinterStreamParser parser;
  // The parser begins at pica, so only an elite start has to be fed in.
  if (start == Pitch::elite) parser.feed(kElite);
  parser.feed(bytes);
  return parser.pitch();
}

std::string printed_part(std::string_view printed, std::size_t key_offset, SetPart part, Pitch printer_pitch) {
  // substr throws past the end; a larger offset instead gives an empty key.
  key_offset = std::min(key_offset, printed.size());
  std::string_view bytes = printed;
  Pitch part_pitch = Pitch::pica;
  if (part == SetPart::worksheet) bytes = printed.substr(0, key_offset);
  if (part == SetPart::key) {
    bytes = printed.substr(key_offset);
    // The key inherits whatever pitch the worksheet leaves behind.
    part_pitch = pitch_after(printed.substr(0, key_offset), Pitch::pica);
  }
  std::string out;
  if (part_pitch != printer_pitch) out = part_pitch == Pitch::elite ? kElite : kPica;
  out += bytes;
  return out;
}

bool part_printed_whole(const PrintedSet& set, SetPart part) {
  const bool key_began = set.key_offset < set.printed.size();
  switch (part) {
    case SetPart::worksheet:
      return set.key_offset > 0 && (set.finished || key_began);
    case SetPart::key:
      return set.finished && key_began;
    case SetPart::whole_set:
      break;
  }
  return set.finished;
}

std::string back_to_pica(Pitch pitch) { return pitch == Pitch::elite ? std::string(kPica) + "\r\n" : std::string(); }

}  // namespace sumforge
