#include "service/printed_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/testing/fake_platform.h"
#include "whole/whole.h"

namespace sumforge {
namespace {

TEST(PrintedPart, StartsInThePitchOfItsPlaceInTheSet) {
  // The worksheet starts in pica and ends in elite, and the key does the reverse. So the key alone
  // needs ESC M on a pica printer and nothing on an elite one.
  const std::string worksheet =
      "W\x1bM"
      "12\r\n\f";
  const std::string key = "K\x1bP\r\n\f";
  const std::string set = worksheet + key;
  struct Case {
    SetPart part;
    Pitch printer;
    std::string bytes;
  } cases[] = {
      {SetPart::whole_set, Pitch::pica, set},       {SetPart::whole_set, Pitch::elite, "\x1bP" + set},
      {SetPart::worksheet, Pitch::pica, worksheet}, {SetPart::worksheet, Pitch::elite, "\x1bP" + worksheet},
      {SetPart::key, Pitch::pica, "\x1bM" + key},   {SetPart::key, Pitch::elite, key},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printed_part(set, worksheet.size(), c.part, c.printer), c.bytes) << static_cast<int>(c.part);
  }
  // An ESC M that is the argument of another escape code sets no pitch.
  EXPECT_EQ(pitch_after("\x1b\x1bM", Pitch::pica), Pitch::pica);
  EXPECT_EQ(pitch_after("\x1bM\r\n", Pitch::pica), Pitch::elite);
  EXPECT_EQ(pitch_after("\r\n", Pitch::elite), Pitch::elite);
}

// A real division set cut in two: each part alone prints the pages it printed in its set.
TEST(PrintedPart, PartsOfADivisionSetPrintAsInTheirSet) {
  testing::FakePlatform fake;
  fake.settings["SUMFORGE_SEED"] = "7";
  testing::SuiteRun run = testing::run_typed(fake, frame::program_entry(whole::description()), "44\r2\r24\r ");
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string& printed = fake.printed;
  // The key's page begins just after the last form feed before its title, hence the search
  // backwards and the + 1.
  std::size_t key_offset = printed.rfind('\f', printed.find("ANSWER KEY")) + 1;
  PageModel worksheet = parse_printer_stream(printed_part(printed, key_offset, SetPart::worksheet, Pitch::pica));
  PageModel key = parse_printer_stream(printed_part(printed, key_offset, SetPart::key, Pitch::pica));
  PageModel parts = worksheet;
  parts.pages.insert(parts.pages.end(), key.pages.begin(), key.pages.end());
  EXPECT_EQ(parts, parse_printer_stream(printed));
  ASSERT_FALSE(key.pages.empty());
  // Elite here can come only from the code put before the key or from the key's own bytes.
  EXPECT_EQ(key.pages.front().runs.back().pitch, Pitch::elite);
}

// One rule for what of a journaled set prints again whole, on the page as on the command line: a
// finished set's every part; an unfinished one's worksheet once its key had begun, and nothing else.
TEST(PrintedPart, OnlyWhatWasPrintedWholePrintsAgain) {
  const std::string printed = "WORKSHEET\fKEY";
  const struct {
    bool finished;
    std::size_t key_offset;
    bool worksheet, key, whole_set;
  } cases[] = {
      {true, 10, true, true, true},
      {false, 10, true, false, false},               // the key begun, not ended
      {false, printed.size(), false, false, false},  // the worksheet ended in its pages
  };
  for (const auto& c : cases) {
    PrintedSet set;
    set.printed = c.finished || c.key_offset < printed.size() ? printed : printed.substr(0, 6);
    set.key_offset = std::min(c.key_offset, set.printed.size());
    set.finished = c.finished;
    const std::string label = std::to_string(c.finished) + " " + std::to_string(c.key_offset);
    EXPECT_EQ(part_printed_whole(set, SetPart::worksheet), c.worksheet) << label;
    EXPECT_EQ(part_printed_whole(set, SetPart::key), c.key) << label;
    EXPECT_EQ(part_printed_whole(set, SetPart::whole_set), c.whole_set) << label;
  }
}

}  // namespace
}  // namespace sumforge
