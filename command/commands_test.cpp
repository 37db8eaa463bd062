#include "command/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "service/class_set.h"
#include "command/owner_file.h"
#include "service/printed_part.h"
#include "command/serve_options.h"
#include "command/testing/command_run.h"
#include "journal/journal.h"
#include "printout/test_support.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The command run in a scratch folder, which is also the current directory, with its own journal.
class SumforgeCommand : public testing::Test {
 protected:
  // The old folder is noted before the change because TearDown has to go back to it while scratch_
  // still exists.
  void SetUp() override {
    previous_folder_ = fs::current_path();
    fs::current_path(scratch_.path());
    // run() and record() look at this entry when they are called, so a test can point later
    // commands to another journal by changing it.
    settings_["SUMFORGE_JOURNAL"] = (scratch_.path() / "journal.sqlite").string();
    // Log prints local times, so the zone is fixed to make them comparable as text; tzset makes
    // the C library take up the new value. The setting holds for the whole process and TearDown
    // leaves it in place.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override { fs::current_path(previous_folder_); }

  using Result = CommandRun;

  // Both callbacks return 0, so a status other than 0 comes from the command itself.
  Result run(std::vector<std::string> arguments) {
    return run_command(
        arguments, settings_,
        [this] {
          ++suite_starts_;
          return 0;
        },
        [this](const ServeOptions& options) {
          server_arguments_.push_back(serve_arguments(options));
          return 0;
        });
  }

  // A division set as a program prints it: elite from its worksheet on, pica again at its end.
  static PrintedSet division_set(int sheet, std::int64_t time) {
    PrintedSet set;
    set.time = time;
    set.program = "WHOLE";
    set.parameters = {.operation = Operation::divide, .first_digits = 4, .second_digits = 2, .problem_count = 3};
    set.seed = 42;
    set.sheet = sheet;
    set.owner = "Hillside";
    set.destination = "/tmp/class sets/a.pdf";
    // The worksheet switches to elite with ESC M and never switches back, so the key that follows
    // depends on a pitch set outside its own bytes. The reprint tests rely on this.
    set.printed = "SHEET # " + std::to_string(sheet) + "\r\n\x1bM 12 ) 144\r\n\f";
    // Taken between the two appends, so the offset is the first byte of "ANSWER KEY".
    set.key_offset = set.printed.size();
    set.printed += "ANSWER KEY\r\n 1. 12\r\n\f\r\n\x1bP\r\n\f";
    return set;
  }

  // The journal is a temporary that is gone when the call returns, so a following run() opens the
  // file afresh. The first set recorded in a test gets ID 1, which several tests write out
  // literally.
  std::int64_t record(const PrintedSet& set) { return Journal(settings_["SUMFORGE_JOURNAL"]).add(set); }

  ScratchDirectory scratch_;
  fs::path previous_folder_;
  std::map<std::string, std::string> settings_;
  int suite_starts_ = 0;
  std::vector<std::vector<std::string>> server_arguments_;
};

TEST_F(SumforgeCommand, NoArgumentsStartTheSuite) {
  EXPECT_EQ(run({}).status, 0);
  // Status 0 alone would not show that the suite ran, as other commands end with it too.
  EXPECT_EQ(suite_starts_, 1);
}

TEST_F(SumforgeCommand, ServeStartsTheServerWithItsOptions) {
  EXPECT_EQ(run({"serve"}).status, 0);
  EXPECT_EQ(run({"serve", "--listen", "0.0.0.0:8080"}).status, 0);
  EXPECT_EQ(run({"serve", "--tls-key", "k.pem", "--listen", "0.0.0.0:8443", "--tls-cert", "c.pem"}).status, 0);
  // The options come back in a fixed order, whatever order they were typed in: the third run gives
  // the key first and the certificate last. The first run shows the address used when none is
  // given.
  EXPECT_EQ(server_arguments_,
            (std::vector<std::vector<std::string>>{
                {"--listen", "127.0.0.1:8421"},
                {"--listen", "0.0.0.0:8080"},
                {"--listen", "0.0.0.0:8443", "--tls-cert", "c.pem", "--tls-key", "k.pem"},
            }));
  // A certificate without its key, or a key without its certificate, is refused while parsing.
  for (const char* alone : {"--tls-cert", "--tls-key"}) {
    const Result refused = run({"serve", alone, "file.pem"});
    EXPECT_EQ(refused.status, 2) << alone;
    EXPECT_NE(refused.errors.find("requires"), std::string::npos) << refused.errors;
  }
  // Still the three starts from above: neither refused line reached the server.
  EXPECT_EQ(server_arguments_.size(), 3u);
}

TEST_F(SumforgeCommand, ServeBehindAProxyTakesItsAddressAndThePagesOrigin) {
  EXPECT_EQ(run({"serve", "--behind-proxy", "127.0.0.1", "--origin", "https://Sumforge.School.LAN:443/"}).status, 0);
  EXPECT_EQ(run({"serve", "--origin", "https://sumforge.school.lan:8443", "--behind-proxy", "::1"}).status, 0);
  EXPECT_EQ(run({"serve", "--origin", "https://sumforge.school.lan"}).status, 0);
  EXPECT_EQ(server_arguments_,
            (std::vector<std::vector<std::string>>{
                {"--listen", "127.0.0.1:8421", "--behind-proxy", "127.0.0.1", "--origin", "https://sumforge.school.lan"},
                {"--listen", "127.0.0.1:8421", "--behind-proxy", "::1", "--origin", "https://sumforge.school.lan:8443"},
                {"--listen", "127.0.0.1:8421", "--origin", "https://sumforge.school.lan"},
            }));
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--behind-proxy", "127.0.0.1"}, "requires"},
      {{"--behind-proxy", "proxy.school.lan", "--origin", "https://a.lan"}, "is no IPv4 or IPv6 address"},
      {{"--behind-proxy", "127.0.0.1", "--origin", "https://a.lan/sumforge"}, "is no https://NAME[:PORT]"},
      {{"--origin", "sumforge.school.lan"}, "is no https://NAME[:PORT]"},
  };
  for (const auto& [options, reason] : refused) {
    std::vector<std::string> arguments = {"serve"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Result answer = run(arguments);
    EXPECT_EQ(answer.status, 2) << options.front();
    EXPECT_NE(answer.errors.find(reason), std::string::npos) << answer.errors;
  }
  EXPECT_EQ(server_arguments_.size(), 3u);
}

TEST_F(SumforgeCommand, ServeTakesARetentionInDays) {
  EXPECT_EQ(run({"serve", "--retention", "400"}).status, 0);
  EXPECT_EQ(server_arguments_, (std::vector<std::vector<std::string>>{{"--listen", "127.0.0.1:8421", "--retention", "400"}}));
  for (const char* days : {"0", "-3", "36526", "a year"}) {
    EXPECT_EQ(run({"serve", "--retention", days}).status, 2) << days;
  }
  EXPECT_EQ(server_arguments_.size(), 1u);
}

TEST_F(SumforgeCommand, ServeSignsInThroughTheProxysHeaderForTheAllowedDomains) {
  const std::vector<std::string> behind = {"serve", "--behind-proxy", "127.0.0.1", "--origin", "https://school.lan"};
  const auto with = [&behind](std::vector<std::string> more) {
    more.insert(more.begin(), behind.begin(), behind.end());
    return more;
  };
  EXPECT_EQ(run(with({"--user-header", "X-Remote-User"})).status, 0);
  EXPECT_EQ(run(with({"--allow-domain", "school.example", "--user-header", "X-Remote-User", "--allow-domain",
                      "staff.school.example"}))
                .status,
            0);
  const std::vector<std::string> proxied = {"--listen", "127.0.0.1:8421", "--behind-proxy", "127.0.0.1",
                                            "--origin", "https://school.lan", "--user-header", "X-Remote-User"};
  std::vector<std::string> domains = proxied;
  domains.insert(domains.end(), {"--allow-domain", "school.example", "--allow-domain", "staff.school.example"});
  EXPECT_EQ(server_arguments_, (std::vector<std::vector<std::string>>{proxied, domains}));

  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"serve", "--user-header", "X-Remote-User"}, "requires"},
      {with({"--allow-domain", "school.example"}), "requires"},
      {with({"--user-header", "X-Remote-User:"}), "is no header name"},
      {with({"--user-header", "X-Remote-User", "--allow-domain", "@school.example"}), "is no domain name"},
      {with({"--user-header", "X-Remote-User", "--allow-domain", "school.example", "staff.example"}), "too many"},
  };
  for (const auto& [arguments, reason] : refused) {
    const Result answer = run(arguments);
    EXPECT_EQ(answer.status, 2) << arguments.back();
    EXPECT_NE(answer.errors.find(reason), std::string::npos) << answer.errors;
  }
  EXPECT_EQ(server_arguments_.size(), 2u);
}

// Each refusal: its exit status and the one line that says why.
TEST_F(SumforgeCommand, RefusalsNameTheOptionAndWhatIsAllowed) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string report;  // the start of the first line on standard error
  } cases[] = {
      {{"frobnicate"}, 2, "sumforge: frobnicate: no such command (see sumforge --help)"},
      {{"--colour"}, 2, "sumforge: no command takes --colour (see sumforge --help)"},
      {{"log", "12"}, 2, "sumforge: log: 12 is one word too many (see sumforge log --help)"},
      // An option make lacks is named as such, not taken for the PROGRAM its value would be.
      {{"make", "--class", "4B", "--preset", "P", "--save-preset", "mine"}, 2,
       "sumforge: make has no option --save-preset (see sumforge make --help)"},
      {{"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--grid"}, 2,
       "sumforge: make has no option --grid (see sumforge make --help)"},
      {{"make", "practice", "add", "--digits=2,1"}, 2,
       "sumforge: make practice has no option --digits (see sumforge make practice --help)"},
      {{"make", "--places", "1", "practice", "add", "--first", "2", "--second", "1", "--problems", "3"}, 2,
       "sumforge: make practice has no option --places (see sumforge make practice --help)"},
      {{"make", "--class", "4B", "practice", "--preset", "P"}, 2,
       "sumforge: make practice has no option --class (see sumforge make practice --help)"},
      {{"make", "--class", "4B", "--preset", "P", "whole"}, 2, "sumforge: PROGRAM goes without --class"},
      {{"make", "--class", "4B", "--preset", "P", "--copies", "2"}, 2, "sumforge: --copies goes without --class"},
      {{"log", "--last", "0"}, 2, "sumforge: --last: Value 0 not in range"},
      {{"log", "--last", "many"}, 2, "sumforge: --last"},
      {{"--", "log"}, 2, "sumforge: a command is needed: make, serve, log, reprint, print, setup or teacher"},
      {{"log", "--sheet", "-3"}, 2, "sumforge: --sheet: Value -3 not in range"},
      {{"reprint"}, 2, "sumforge: reprint: an ID, --code CODE or --sheet N is needed"},
      {{"reprint", "1", "--sheet", "5"}, 2, "sumforge: ID excludes --sheet"},
      {{"reprint", "1", "--key", "--worksheet"}, 2, "sumforge: --key excludes --worksheet"},
      {{"reprint", "99"}, 2, "sumforge: no set in the journal has ID 99"},
      {{"reprint", "--sheet", "99"}, 2, "sumforge: no set in the journal has sheet # 99"},
      {{"setup"}, 2, "sumforge: NAME is required"},
      {{"setup", "Hill, Dale"}, 2, "sumforge: NAME: \"Hill, Dale\" refused: a comma would end the name there"},
      {{"setup", "Hill\nDale"}, 2, "sumforge: NAME: \"Hill\\nDale\" refused: a line break would end the name there"},
      {{"setup", "   "}, 2, "sumforge: NAME: \"   \" refused: a name is needed"},
      // Control bytes in a report are shown escaped, on one line.
      {{"setup", "\x1a"}, 2, "sumforge: NAME: \"\\x1a\" refused: a Ctrl-Z would end the file there"},
      {{"serve", "--listen", "a\nb\x1b]0;X\x07"}, 2, "sumforge: --listen: \"a\\nb\\x1b]0;X\\x07\" is no ADDR:PORT"},
      {{"make", "fractions", "add", "--digits", "2,1", "--problems", "3"}, 2, "sumforge: PROGRAM fractions: whole or decimals (or practice, for practice sheets)"},
      {{"make", "whole", "times", "--digits", "2,1", "--problems", "3"}, 2, "sumforge: OPERATION times: add, subtract, multiply or divide"},
      {{"make", "whole", "add", "--problems", "3"}, 2, "sumforge: --digits is required"},
      {{"make", "whole", "add", "--digits", "2", "--problems", "3"}, 2,
       "sumforge: --digits 2: two whole numbers are needed, as D1,D2: D1 2 to 4 and D2 1 to D1"},
      {{"make", "whole", "add", "--digits", "3,", "--problems", "3"}, 2,
       "sumforge: --digits 3,: two whole numbers are needed, as D1,D2: D1 2 to 4"},
      {{"make", "whole", "add", "--digits", "3,1,2", "--problems", "3"}, 2,
       "sumforge: --digits 3,1,2: two whole numbers are needed"},
      {{"make", "whole", "add", "--digits", "2,1"}, 2, "sumforge: --problems is required"},
      {{"make", "whole", "add", "--digits", "2,1", "--problems", "abc"}, 2,
       "sumforge: --problems: abc is not a whole number: a multiple of 3 from 3 to 99"},
      {{"make", "whole", "add", "--digits", "a,1", "--problems", "3"}, 2,
       "sumforge: --digits a,1: two whole numbers are needed, as D1,D2: D1 2 to 4 and D2 1 to D1"},
      {{"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--copies", "x"}, 2,
       "sumforge: --copies: x is not a whole number: 1 to 500"},
      {{"make", "whole", "add", "--digits", "5,1", "--problems", "3"}, 2,
       "sumforge: --digits 5,1: the first number takes 2 to 4 digits"},
      {{"make", "whole", "add", "--digits", "3,4", "--problems", "3"}, 2,
       "sumforge: --digits 3,4: with a first number of 3 digits, whole add takes 1 to 3 digits for the second"},
      {{"make", "decimals", "divide", "--digits", "3,3", "--places", "1", "--problems", "3"}, 2,
       "sumforge: --digits 3,3: with a first number of 3 digits, decimals divide takes 1 to 2 digits"},
      {{"make", "decimals", "add", "--digits", "3,1", "--problems", "3"}, 2,
       "sumforge: --places is needed for decimals (1 to 2 here)"},
      {{"make", "decimals", "add", "--digits", "3,1", "--places", "3", "--problems", "3"}, 2,
       "sumforge: --places 3: decimals add with --digits 3,1 takes 1 to 2"},
      {{"make", "whole", "add", "--digits", "3,1", "--places", "1", "--problems", "3"}, 2,
       "sumforge: --places 1: whole numbers take no places"},
      {{"make", "whole", "add", "--digits", "3,1", "--problems", "100"}, 2,
       "sumforge: --problems 100: a multiple of 3 from 3 to 99"},
      {{"make", "whole", "add", "--digits", "3,1", "--problems", "3", "--copies", "501"}, 2,
       "sumforge: --copies 501: 1 to 500"},
      {{"make", "whole", "add", "--digits", "3,1", "--problems", "3", "--paper", "legal"}, 2,
       "sumforge: --paper: legal not in {letter,a4}"},
      {{"make", "whole", "add", "--digits", "3,1", "--problems", "3", "--seed", "99999999999999999999"}, 2,
       "sumforge: --seed 99999999999999999999 is out of range (-9223372036854775808 to 9223372036854775807)"},
      {{"make", "whole", "add", "--digits", "3,1", "--problems", "3", "-o", "class.pdf", "--keys", "./class.pdf"}, 2,
       "sumforge: --keys ./class.pdf: the keys go apart from the sheets, not to -o's class.pdf"},
      {{"make", "whole", "add", "--digits", "3,1", "--problems", "3", "--seed", "12x"}, 2,
       "sumforge: --seed 12x is not a whole number"},
  };
  for (const Case& c : cases) {
    Result result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments.front() << ": " << result.errors;
    EXPECT_EQ(result.errors.substr(0, c.report.size()), c.report) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(kOwnerFileName));
}

TEST_F(SumforgeCommand, AJournalThatIsOffOrNotAJournalIsAFault) {
  settings_["SUMFORGE_JOURNAL"] = "off";
  EXPECT_EQ(run({"log"}).errors, "sumforge: the journal is off (SUMFORGE_JOURNAL=off)\n");
  write_file(scratch_.path() / "notes.sqlite", "not a database, but some notes that are long enough to be read");
  fs::permissions(scratch_.path() / "notes.sqlite", fs::perms::owner_read | fs::perms::owner_write);
  settings_["SUMFORGE_JOURNAL"] = (scratch_.path() / "notes.sqlite").string();
  Result result = run({"reprint", "1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "sumforge: journal " + settings_["SUMFORGE_JOURNAL"] + ": file is not a database\n");
}

TEST_F(SumforgeCommand, LogIsATableOfTheJournal) {
  record(division_set(235, 1766396280));
  PrintedSet unfinished = division_set(417, 1766396340);
  unfinished.finished = false;
  unfinished.code = "K7QF3M";
  record(unfinished);
  const std::string first_code = Journal(settings_["SUMFORGE_JOURNAL"]).get(1)->set.code;
  std::string header =
      "ID     DATE       TIME     PROGRAM  OPERATION DIGITS PLACES PROBLEMS SHEET  SEED        CODE   DESTINATION\n";
  std::string first = "1      2025-12-22 09:38:00 WHOLE    divide    4,2    0      3        235    42          " +
                      first_code + " /tmp/class sets/a.pdf\n";
  std::string second =
      "2      2025-12-22 09:39:00 WHOLE    divide    4,2    0      3        417    42          K7QF3M "
      "/tmp/class sets/a.pdf (unfinished)\n";
  EXPECT_EQ(first_code.size(), 6U) << "the journal gives a set of a classic program its code";
  EXPECT_EQ(run({"log"}).out, header + first + second);
  EXPECT_EQ(run({"log", "--last", "1"}).out, header + second);
  EXPECT_EQ(run({"log", "--sheet", "235"}).out, header + first);
  EXPECT_EQ(run({"log", "--code", "k7qf3m"}).out, header + second) << "in either case";
  EXPECT_EQ(run({"log", "--code", "ZZZZZZ"}).out, header);
  const Result not_a_code = run({"log", "--code", "K7QF30"});
  EXPECT_EQ(not_a_code.status, 2);
  EXPECT_EQ(not_a_code.errors,
            "sumforge: log --code K7QF30: a sheet code is 6 of 23456789ABCDEFGHJKMNPQRSTUVWXYZ\n");
}

TEST_F(SumforgeCommand, ReprintGivesTheStoredBytesOrOnePartInItsPitch) {
  PrintedSet set = division_set(235, 1766396280);
  std::int64_t id = record(set);
  std::string key = set.printed.substr(set.key_offset);
  // The whole set comes back unchanged. The worksheet alone ends in elite, so ESC P and a line end
  // are added to return the printer to pica. The key alone has lost the worksheet's ESC M, so that
  // is put in front.
  struct Case {
    std::vector<std::string> options;
    std::string bytes;
  } cases[] = {
      {{}, set.printed},
      {{"--worksheet"}, set.printed.substr(0, set.key_offset) + "\x1bP\r\n"},
      {{"--key"}, "\x1bM" + key},
  };
  for (const Case& c : cases) {
    // Each choice of part is made once by ID and once by sheet number, and both must give the same
    // bytes.
    for (std::vector<std::string> selector : {std::vector<std::string>{std::to_string(id)}, {"--sheet", "235"}}) {
      std::vector<std::string> arguments{"reprint"};
      arguments.insert(arguments.end(), selector.begin(), selector.end());
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      fs::path raw = scratch_.path() / "printer.prn";
      // The old file goes first, so the bytes read below can only come from this run.
      fs::remove(raw);
      arguments.insert(arguments.end(), {"-o", raw.string()});
      Result result = run(arguments);
      EXPECT_EQ(result.status, 0) << result.errors;
      EXPECT_EQ(read_file(raw), c.bytes) << arguments.back();
    }
  }
}

TEST_F(SumforgeCommand, ReprintMakesANewPdfHereByDefault) {
  record(division_set(235, 1766396280));
  Result first = run({"reprint", "1", "--key"});
  Result second = run({"reprint", "1", "--key"});
  ASSERT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(second.status, 0) << second.errors;
  // The same set reprinted twice gets two file names, so the second PDF does not replace the
  // first.
  EXPECT_NE(first.out, second.out);
  for (const Result& result : {first, second}) {
    // The output is the path and a line break; cutting the last character leaves the path.
    fs::path pdf = result.out.substr(0, result.out.size() - 1);
    EXPECT_NE(pdf.filename().string().find("-reprint"), std::string::npos) << pdf;
    // The key holds two form feeds with nothing printable between them, and still has to come out
    // as one page.
    EXPECT_EQ(pdf_page_count(pdf), 1);
  }
}

TEST_F(SumforgeCommand, ReprintBySheetListsSeveralMatches) {
  record(division_set(235, 1766396280));
  record(division_set(235, 1766396340));
  Result result = run({"reprint", "--sheet", "235", "-o", (scratch_.path() / "printer.prn").string()});
  // An ambiguous sheet number counts as a refused argument, not a fault, so the status is 2 and
  // the matching sets follow the report.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')),
            "sumforge: 2 sets have sheet # 235: reprint one by its ID, or choose the day with --on DATE");
  // The leading line break pins the row to the start of a line after the report; the row begins
  // with the ID the user is told to choose by.
  EXPECT_NE(result.errors.find("\n1      2025-12-22 09:38:00"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("\n2      2025-12-22 09:39:00"), std::string::npos) << result.errors;
  EXPECT_FALSE(fs::exists(scratch_.path() / "printer.prn"));
}

TEST_F(SumforgeCommand, ReprintBySheetTakesTheDay) {
  record(division_set(235, 1766396280));
  record(division_set(235, 1766396280 + 86400));
  record(division_set(235, 1766396280 + 86400 + 60));
  const fs::path printer = scratch_.path() / "printer.prn";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string report;  // the first line
  } cases[] = {
      {{"--sheet", "235", "--on", "2025-12-22"}, 0, ""},
      {{"--sheet", "235", "--on", "2025-12-23"}, 2, "sumforge: 2 sets have sheet # 235 on 2025-12-23: reprint one by its ID"},
      {{"--sheet", "235", "--on", "2025-12-24"}, 2, "sumforge: no set with sheet # 235 was printed on 2025-12-24"},
      {{"--sheet", "235", "--on", "22.12.2025"}, 2, ""},
      {{"1", "--on", "2025-12-22"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"reprint"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-o", printer.string()});
    Result result = run(arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments[2] << result.errors;
    if (!c.report.empty()) {
      EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')), c.report);
    }
  }
  EXPECT_EQ(read_file(printer).substr(0, 11), division_set(235, 0).printed.substr(0, 11));
}

TEST_F(SumforgeCommand, ReprintTakesAnIdAsLogShowsItAndNothingElse) {
  record(division_set(235, 1766396280));
  const fs::path printer = scratch_.path() / "printer.prn";
  for (const char* id : {"0x10", " 1", "1 ", "+1", "-1", "0", "1e0", "12345678901234567890", "99999999999999999999"}) {
    Result result = run({"reprint", id, "-o", printer.string()});
    EXPECT_EQ(result.status, 2) << id << result.errors;
    EXPECT_FALSE(fs::exists(printer)) << id;
  }
  EXPECT_EQ(run({"reprint", "1", "-o", printer.string()}).status, 0);
  EXPECT_EQ(run({"reprint", "9223372036854775807", "-o", printer.string()}).status, 2);
}

// An unfinished set says so, with what exists of it; only a worksheet printed whole is reprinted.
TEST_F(SumforgeCommand, ReprintOfAnUnfinishedSetSaysWhatExists) {
  PrintedSet in_worksheet = division_set(235, 1766396280);
  // Eight bytes keep only "SHEET # ", so the printout stops inside the worksheet.
  in_worksheet.printed.resize(8);
  // With the offset at the end of the bytes, the set has no key at all.
  in_worksheet.key_offset = in_worksheet.printed.size();
  in_worksheet.finished = false;
  in_worksheet.fault = "Printer fault: /srv/full.pdf: No space left on device";
  PrintedSet in_key = division_set(236, 1766396280);
  // The worksheet stays whole and two bytes of the key, "AN", follow it, so one part can be
  // reprinted and the other cannot.
  in_key.printed.resize(in_key.key_offset + 2);
  in_key.finished = false;
  const std::int64_t first = record(in_worksheet);
  const std::int64_t second = record(in_key);
  const fs::path printer = scratch_.path() / "printer.prn";
  struct Case {
    std::int64_t id;
    const char* part;
    int status;
    std::string report;
  } cases[] = {
      {first, "--key", 1,
       "sumforge: set 1 is unfinished (Printer fault: /srv/full.pdf: No space left on device): only part of its "
       "worksheet was printed, and no answer key\n"},
      {first, "--worksheet", 1, ""},
      {second, "--key", 1,
       "sumforge: set 2 is unfinished: its worksheet was printed whole, its answer key only in part; reprint 2 "
       "--worksheet gives the worksheet\n"},
      {second, "", 1, ""},
      {second, "--worksheet", 0, ""},
  };
  for (const Case& c : cases) {
    // A file left by an earlier case would make the existence check at the end of the round
    // meaningless.
    fs::remove(printer);
    std::vector<std::string> arguments = {"reprint", std::to_string(c.id), "-o", printer.string()};
    // A case without a part must add no argument, since an empty string would be passed on as one.
    if (*c.part) arguments.push_back(c.part);
    Result result = run(arguments);
    // The second set without a part asks for both, so its incomplete key refuses the whole
    // reprint.
    EXPECT_EQ(result.status, c.status) << c.id << c.part;
    if (!c.report.empty()) {
      EXPECT_EQ(result.errors, c.report);
    }
    EXPECT_EQ(fs::exists(printer), c.status == 0) << c.id << c.part;
  }
}

// Log shows what the journal holds, control bytes escaped, and where a faulted set was going.
TEST_F(SumforgeCommand, LogEscapesControlBytesAndShowsFaults) {
  PrintedSet odd = division_set(235, 1766396280);
  // A line break would split the table row, and ESC [2J would clear a terminal that received it
  // raw.
  odd.destination = "/tmp/a\nb\x1b[2J.prn";
  record(odd);
  PrintedSet faulted = division_set(236, 1766396280);
  // A set that faulted before it had a destination shows "-" in that column, followed by the
  // fault.
  faulted.destination.clear();
  faulted.finished = false;
  faulted.fault = "Printer fault: /srv/full.pdf: No space left on device";
  record(faulted);
  Result result = run({"log"});
  ASSERT_EQ(result.status, 0);
  // The header and two rows make three line breaks; an unescaped one in the destination would make
  // four.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_NE(result.out.find(" /tmp/a\\nb\\x1b[2J.prn\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" - (unfinished: Printer fault: /srv/full.pdf: No space left on device)\n"),
            std::string::npos)
      << result.out;
}

// make's own lines show a destination's control bytes escaped, and a refusal escapes them once.
TEST_F(SumforgeCommand, MakeShowsDestinationsWithTheirControlBytesEscaped) {
  const Result made = run({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "-o", "b8\x1b[31m.pdf",
                           "--keys", "k\x1b]0;X\x07.pdf"});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(made.out.find('\x1b'), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("Worksheets: b8\\x1b[31m.pdf\nAnswer keys: k\\x1b]0;X\\x07.pdf\n"), std::string::npos)
      << made.out;
  EXPECT_TRUE(fs::exists("b8\x1b[31m.pdf"));
  const Result refused = run({"make", "practice", "--sheet", "a\x1b.toml"});
  EXPECT_EQ(refused.errors, "sumforge: --sheet a\\x1b.toml: No such file or directory\n");
}

TEST_F(SumforgeCommand, SetupWritesTheOwnerFileOnceUnlessForced) {
  EXPECT_EQ(run({"setup", "Hillside Primary School"}).status, 0);
  EXPECT_EQ(read_file(kOwnerFileName), "HILLSIDEHillside Primary School\r\n");
  Result again = run({"setup", "St. Ann's"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.errors, "sumforge: CDE.DAT is already here; --force replaces it\n");
  EXPECT_EQ(read_file(kOwnerFileName), "HILLSIDEHillside Primary School\r\n");
  EXPECT_EQ(run({"setup", "St. Ann's", "--force"}).status, 0);
  EXPECT_EQ(read_file(kOwnerFileName), "STANNS00St. Ann's\r\n");
}

// The file the programs would read as CDE.DAT, in whatever case, is the one setup finds and replaces.
TEST_F(SumforgeCommand, SetupFindsTheOwnerFileInAnyCase) {
  write_file("cde.dat", "OLDOLD00Old School\r\n");
  fs::create_directory("CDE.DAT");
  Result refused = run({"setup", "Hillside"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors, "sumforge: CDE.DAT is already here; --force replaces it\n");
  fs::remove("CDE.DAT");
  refused = run({"setup", "Hillside"});
  EXPECT_EQ(refused.errors, "sumforge: cde.dat is already here; --force replaces it\n");
  Result forced = run({"setup", "Hillside", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_EQ(read_file("cde.dat"), "HILLSIDEHillside\r\n");
  EXPECT_FALSE(fs::exists("CDE.DAT"));
  write_file("Cde.Dat", "");
  forced = run({"setup", "Hillside", "--force"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(forced.errors,
            "sumforge: several files match CDE.DAT: Cde.Dat, cde.dat; remove all but the one to replace\n");
}

TEST_F(SumforgeCommand, SetupSaysWhatTheSiteCodeIsAndHowTheNameWillPrint) {
  struct Case {
    std::string name;
    std::string written;               // the name as CDE.DAT holds it
    std::vector<std::string> notes;    // the lines after the site code's
  };
  // This is 73 characters, one more than the title screen shows, so only the final "g" is lost.
  // With " of Yorkshire" it reaches 86, which also passes the sheets' limit of 80 and cuts after
  // "of Yor".
  const std::string long_name = "The Hillside Primary School and Nursery of Upper Dale in the North Riding";
  // The dash and the quotes are already replaced in the file. The snowman stays in the file as
  // given and only its printing is affected, hence the note.
  const std::vector<Case> cases = {
      {"Hillside Primary School", "Hillside Primary School", {}},
      // Dashes and curly quotes in their plain forms; a snowman has none.
      {"Hillside \u2013 \u201cDale\u201d \u2603", "Hillside - \"Dale\" \u2603",
       {"Not in code page 437, so printed as \"?\": \u2603"}},
      {long_name, long_name, {"The title screen will cut it after 72 characters, at \"... North Ridin\""}},
      {long_name + " of Yorkshire", long_name + " of Yorkshire",
       {"The title screen will cut it after 72 characters, at \"... North Ridin\"",
        "The sheets will cut it after 80 characters, at \"...iding of Yor\""}},
      // What the terminal would take as commands is shown escaped.
      {"Dale\x1b]0;X\x07", "Dale\x1b]0;X\x07", {}},
  };
  for (const Case& one : cases) {
    Result result = run({"setup", one.name, "--force"});
    ASSERT_EQ(result.status, 0) << one.name << ": " << result.errors;
    // The expected code comes from site_code itself, so this test covers the file's layout and the
    // messages, not how the code is formed.
    const std::string code = site_code(one.written);
    EXPECT_EQ(read_file(kOwnerFileName), code + one.written + "\r\n");
    // The file holds the name's raw bytes, while the message shows them through printable(), so
    // the escape sequence in the last case differs between the two.
    std::string expected = "CDE.DAT: " + printable(code + one.written) + "\nThe first eight characters, " + code +
                           ", are the site code: the title screen shows them before the name; the sheets print the "
                           "name alone.\n";
    for (const std::string& note : one.notes) expected += note + "\n";
    EXPECT_EQ(result.out, expected);
  }
}

// Whatever make cannot do is known before it makes anything: exit 2, nothing printed, no file, no
// journal row.
TEST_F(SumforgeCommand, MakeChecksSettingsAndDestinationsBeforeAnything) {
  write_file("ro.pdf", "last week");
  fs::permissions("ro.pdf", fs::perms::owner_read);
  // The next two lines give this file a second and a third name, one by hard link and one by
  // symbolic link. Comparing paths as text would miss that both outputs are the same file.
  write_file("sheets.pdf", "");
  fs::create_hard_link("sheets.pdf", "also-sheets.pdf");
  fs::create_symlink("sheets.pdf", "link-to-sheets.pdf");
  const std::string folder = scratch_.path().string();
  struct Case {
    std::vector<std::string> options;
    std::optional<std::string> paper;
    std::string report;
  };
  const std::vector<Case> cases = {
      {{"-o", "ro.pdf"}, std::nullopt, "sumforge: -o ro.pdf: Permission denied\n"},
      {{"-o", folder}, std::nullopt, "sumforge: -o " + folder + ": Is a directory\n"},
      {{"-o", "out.pdf", "--keys", folder + "/missing/keys.pdf"}, std::nullopt,
       "sumforge: --keys " + folder + "/missing/keys.pdf: cannot write in its folder: No such file or directory\n"},
      {{"-o", "out.pdf"}, "a5", "sumforge: SUMFORGE_PAPER must be letter or a4, not \"a5\"\n"},
      {{"-o", "out.pdf", "--keys", ""}, std::nullopt,
       "sumforge: --keys needs a destination; leave it out to have the keys follow each sheet\n"},
      {{"-o", "sheets.pdf", "--keys", "also-sheets.pdf"}, std::nullopt,
       "sumforge: --keys also-sheets.pdf: the keys go apart from the sheets, not to -o's sheets.pdf\n"},
      {{"-o", "link-to-sheets.pdf", "--keys", "sheets.pdf"}, std::nullopt,
       "sumforge: --keys sheets.pdf: the keys go apart from the sheets, not to -o's link-to-sheets.pdf\n"},
      {{"-o", "|"}, std::nullopt, "sumforge: -o |: no command after the \"|\"\n"},
  };
  for (const Case& one : cases) {
    if (one.paper) settings_["SUMFORGE_PAPER"] = *one.paper;
    std::vector<std::string> arguments = {"make", "whole", "add", "--digits", "2,1", "--problems", "3"};
    arguments.insert(arguments.end(), one.options.begin(), one.options.end());
    Result result = run(arguments);
    // Removed after every round, so a refused paper size does not decide the following case;
    // erasing an absent entry does nothing.
    settings_.erase("SUMFORGE_PAPER");
    EXPECT_EQ(result.status, 2) << one.report;
    EXPECT_EQ(result.errors, one.report);
    EXPECT_EQ(result.out, "");
    // Where only the keys' destination is wrong, the sheets' file must not have been started
    // either.
    EXPECT_FALSE(fs::exists("out.pdf")) << one.report;
  }
  // The checks may try whether a destination can be written, but they must not change what is in
  // it, and an empty file must stay empty.
  EXPECT_EQ(read_file("ro.pdf"), "last week");
  EXPECT_EQ(read_file("sheets.pdf"), "");
  // No journal file exists, as none of the refused runs got as far as creating it.
  EXPECT_FALSE(fs::exists(settings_["SUMFORGE_JOURNAL"]));
}

// The whole class set made with any of its sets comes back as make gave it, keys apart or behind
// the sheets, or one of its parts; a set made alone is a set of one.
TEST_F(SumforgeCommand, ReprintTogetherGivesTheWholeSetMadeWithIt) {
  const fs::path sheets = scratch_.path() / "class.prn";
  const fs::path keys = scratch_.path() / "keys.prn";
  ASSERT_EQ(run({"make", "whole", "divide", "--digits", "4,2", "--problems", "3", "--copies", "3", "-o", sheets.string(),
                 "--keys", keys.string()})
                .status,
            0);
  const fs::path whole = scratch_.path() / "whole.prn";
  ASSERT_EQ(run({"make", "whole", "divide", "--digits", "4,2", "--problems", "3", "--copies", "3", "--seed", "5", "-o",
                 whole.string()})
                .status,
            0);
  record(division_set(235, 1766396280));
  const fs::path again = scratch_.path() / "again.prn";
  const fs::path keys_again = scratch_.path() / "keys-again.prn";
  const struct Case {
    std::vector<std::string> arguments;
    std::string sheets;
    std::string keys;  // none asked for: empty
  } cases[] = {
      {{"reprint", "2", "--together", "-o", again.string(), "--keys", keys_again.string()}, read_file(sheets),
       read_file(keys)},
      {{"reprint", "6", "--together", "-o", again.string()}, read_file(whole), ""},
      {{"reprint", "1", "--together", "--key", "-o", again.string()}, read_file(keys), ""},
      {{"reprint", "7", "--together", "-o", again.string()}, division_set(235, 0).printed, ""},
  };
  for (const Case& c : cases) {
    fs::remove(again);
    fs::remove(keys_again);
    const Result result = run(c.arguments);
    ASSERT_EQ(result.status, 0) << c.arguments[1] << ": " << result.errors;
    EXPECT_EQ(read_file(again), c.sheets) << c.arguments[1];
    EXPECT_EQ(fs::exists(keys_again) ? read_file(keys_again) : "", c.keys) << c.arguments[1];
  }
  EXPECT_EQ(run({"reprint", "1", "--keys", keys_again.string()}).status, 2) << "--keys goes with --together";
  EXPECT_EQ(run({"reprint", "1", "--together", "--key", "--keys", keys_again.string()}).status, 2);
}

TEST_F(SumforgeCommand, MakeGivesBothPdfsTheirNamesAtTheEnd) {
  Result made = run({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--copies", "2", "-o", "sheets.pdf",
                     "--keys", "keys.pdf"});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_NE(made.out.find("Worksheets: sheets.pdf\nAnswer keys: keys.pdf\n"), std::string::npos) << made.out;
  // Two copies of three problems make one page each, in both files.
  EXPECT_EQ(pdf_page_count("sheets.pdf"), 2);
  EXPECT_EQ(pdf_page_count("keys.pdf"), 2);
  // No entry starting with a dot may be left in the folder once both PDFs have their names. The
  // iterator itself skips "." and "..".
  for (const auto& entry : fs::directory_iterator(".")) EXPECT_NE(entry.path().filename().string().front(), '.');
}

// A class set to raw files, so that every byte can be compared.
TEST_F(SumforgeCommand, MakePrintsAClassSetAndJournalsEverySet) {
  write_file(kOwnerFileName, "HILLSIDEHillside Primary School\r\n");
  fs::path sheets = scratch_.path() / "class.prn";
  fs::path keys = scratch_.path() / "keys.prn";
  // The seed is given so that the test can make the same sets again; without it they would depend
  // on the clock.
  Result made = run({"make", "whole", "divide", "--digits", "4,2", "--problems", "24", "--copies", "3", "--seed", "417",
                     "-o", sheets.string(), "--keys", keys.string()});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(made.errors, "");
  ClassSetOrder order;
  // The values are in the order operation, first digits, second digits, decimal places, problems,
  // matching --digits 4,2 and --problems 24 above.
  order.parameters = {frame::Operation::divide, 4, 2, 0, 24};
  order.copies = 3;
  order.seed = 417;
  // The owner file's line without its first eight characters, since the command reads the heading
  // from there.
  order.owner_heading = "Hillside Primary School";
  const std::vector<ClassSetSheet> expected = make_class_set(order);
  // The keys went to a file of their own, so the streams have to be built apart to match.
  const ClassSetStreams streams = class_set_streams(expected, true);
  EXPECT_EQ(read_file(sheets), streams.worksheets);
  EXPECT_EQ(read_file(keys), streams.keys);
  // A header, then the number, sheet number and seed of each set.
  std::istringstream listed(made.out);
  std::string header;
  std::getline(listed, header);
  EXPECT_EQ(header, "SET    SHEET  SEED");
  for (std::size_t index = 0; index < expected.size(); ++index) {
    std::size_t number = 0;
    int sheet = 0;
    std::int64_t seed = 0;
    // Extraction skips blanks and line breaks, so the column widths do not matter here, only the
    // values and their order.
    listed >> number >> sheet >> seed;
    EXPECT_EQ(number, index + 1);
    EXPECT_EQ(sheet, expected[index].set.sheet_number);
    EXPECT_EQ(seed, expected[index].seed);
  }

  // Every set is in the journal, and comes back whole or as its key alone.
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  const std::vector<JournalEntry> entries = journal.list();
  // The loop indexes `expected` by the same positions, so the count must hold before it starts;
  // the journal lists the sets in the order they were made.
  ASSERT_EQ(entries.size(), 3U);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const std::optional<JournalEntry> stored = journal.get(entries[index].id);
    ASSERT_TRUE(stored);
    const JournalEntry& entry = *stored;
    EXPECT_EQ(entry.set.program, "WHOLE");
    EXPECT_EQ(entry.set.parameters.operation, Operation::divide);
    EXPECT_EQ(entry.set.seed, expected[index].seed);
    EXPECT_EQ(entry.set.sheet, expected[index].set.sheet_number);
    EXPECT_EQ(entry.set.owner, "Hillside Primary School");
    EXPECT_EQ(entry.set.printed, expected[index].set.bytes);
    fs::path key = scratch_.path() / ("key" + std::to_string(index) + ".prn");
    // A sheet number is enough to name one set, because make_class_set gives no number twice
    // within a class set.
    ASSERT_EQ(run({"reprint", "--sheet", std::to_string(entry.set.sheet), "--key", "-o", key.string()}).status, 0);
    // The key is cut out for a printer that starts in pica, as a reprint begins a new stream.
    EXPECT_EQ(read_file(key), printed_part(entry.set.printed, entry.set.key_offset, SetPart::key, Pitch::pica));
  }
}

TEST_F(SumforgeCommand, MakeTakesTheOwnerOptionOverCdeDat) {
  // The owner file is there on purpose: without it the test could not show which of the two
  // headings wins.
  write_file(kOwnerFileName, "HILLSIDEHillside Primary School\r\n");
  fs::path sheets = scratch_.path() / "class.prn";
  ASSERT_EQ(run({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--owner", "Room 4", "-o",
                 sheets.string()})
                .status,
            0);
  const std::string printed = read_file(sheets);
  // The line end right after the name shows that nothing is appended to the given heading.
  EXPECT_NE(printed.find("Room 4\r\n"), std::string::npos);
  EXPECT_EQ(printed.find("Hillside"), std::string::npos);
}

// The heading prints as the sheets can print it, and make says where that is not as given.
TEST_F(SumforgeCommand, MakeSaysHowAnOwnerHeadingWillPrint) {
  // Eleven characters come before the 80 x's, 91 in all, so the heading runs past the sheets'
  // limit of 80 and also holds a character they cannot print.
  const std::string heading = "Room 4 \u2013 \u2603 " + std::string(80, 'x');
  Result made = run({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "--owner", heading, "-o", "class.prn"});
  ASSERT_EQ(made.status, 0) << made.errors;
  // These are notes, not refusals: they go to standard error while the status stays 0 and the
  // sheets are made.
  EXPECT_EQ(made.errors,
            "sumforge: --owner: Not in code page 437, so printed as \"?\": \u2603\n"
            "sumforge: --owner: The sheets will cut it after 80 characters, at \"...xxxxxxxxxxxx\"\n");
  // The dash has a plain form and prints as "-"; the snowman has none and prints as "?".
  EXPECT_NE(read_file("class.prn").find("Room 4 - ? xxx"), std::string::npos);
}

// The journal never costs the printout: the sets print, the fault is told, and the status says it.
TEST_F(SumforgeCommand, MakePrintsWhenTheJournalCannotBeWritten) {
  write_file(scratch_.path() / "notes.sqlite", "not a database, but some notes that are long enough to be read");
  fs::permissions(scratch_.path() / "notes.sqlite", fs::perms::owner_read | fs::perms::owner_write);
  const std::string journals[] = {(scratch_.path() / "notes.sqlite").string(),
                                  (scratch_.path() / "notes.sqlite" / "journal.sqlite").string()};
  for (const std::string& journal : journals) {
    settings_["SUMFORGE_JOURNAL"] = journal;
    fs::path sheets = scratch_.path() / "class.prn";
    fs::remove(sheets);
    Result made = run({"make", "whole", "add", "--digits", "2,1", "--problems", "3", "-o", sheets.string()});
    EXPECT_EQ(made.status, 1) << journal;
    EXPECT_TRUE(made.errors.starts_with(
        "sumforge: the sets are printed but not in the journal, so they cannot be reprinted: journal " + journal))
        << made.errors;
    EXPECT_NE(read_file(sheets).find("ANSWER KEY"), std::string::npos) << journal;
  }
}

}  // namespace
}  // namespace sumforge
