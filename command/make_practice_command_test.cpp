#include "command/make_practice_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "command/testing/command_run.h"
#include "journal/journal.h"
#include "practice/description_toml.h"
#include "practice/testing/sheet_check.h"
#include "printout/test_support.h"
#include "service/journal_access.h"
#include "service/practice_set.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// `sumforge` run in a scratch folder, its current directory, with a journal of its own and the
// PDFs' dates fixed.
class MakePractice : public testing::Test {
 protected:
  // Current directory and environment belong to the whole process, so the old folder is remembered
  // before the move, and TearDown goes back to it while scratch_ still exists.
  void SetUp() override {
    previous_folder_ = fs::current_path();
    fs::current_path(scratch_.path());
    settings_["SUMFORGE_JOURNAL"] = (scratch_.path() / "journal.sqlite").string();
    // Tests compare PDFs from separate runs byte for byte, which a date taken from the clock would
    // break.
    setenv("SOURCE_DATE_EPOCH", "1766396280", 1);
    setenv("TZ", "UTC", 1);
    // The C library need not look at a changed TZ until tzset is called; without it, local dates
    // could still follow the machine's zone.
    tzset();
  }
  void TearDown() override {
    unsetenv("SOURCE_DATE_EPOCH");
    fs::current_path(previous_folder_);
  }

  using Result = CommandRun;

  // The settings are read at each call, so a test can change settings_ between two runs and only
  // the later ones see it.
  Result run(std::vector<std::string> arguments) { return run_command(arguments, settings_); }

  // Names of what the runs left behind, without the journal, which is checked through journaled().
  std::vector<std::string> files_here() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.path())) {
      const std::string name = entry.path().filename().string();
      // The prefix also covers companion files SQLite may keep beside the database, such as
      // journal.sqlite-wal.
      if (!name.starts_with("journal.sqlite")) names.push_back(name);
    }
    // Directory iteration has no set order; the tests compare the list whole or by position.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Opens the journal by its path, whatever SUMFORGE_JOURNAL says at the time. The tests rely on
  // the rows coming oldest first: front() is the first set made and back() the latest.
  std::vector<JournalEntry> journaled() { return Journal(scratch_.path() / "journal.sqlite").list(); }

  ScratchDirectory scratch_;
  fs::path previous_folder_;
  std::map<std::string, std::string> settings_;
};

// The first list is taken by value, so a shared one such as kColumnAddition stays unchanged.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// A request that is valid as it stands, so in the refusal cases built on it the option added is
// what gets refused. It names no destination: a run without -o writes a PDF into the current
// folder.
const std::vector<std::string> kColumnAddition = {"make", "practice", "add", "--first", "3", "--second", "3",
                                                   "--problems", "20", "--regroup", "some"};

// Every refusal comes before anything is made: status 2, one line, nothing on standard output, no
// file and no journal row.
TEST_F(MakePractice, RefusesWhatCannotBeMadeBeforeMakingAnything) {
  write_file(scratch_.path() / "bad.toml", "title = \"T\"\n[[section]]\noperation = \"add\"\nfirst = 2\n");
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"make", "practice", "add", "--first", "1-9", "--second", "1-9", "--problems", "99"},
       "these settings allow 36 different problems; the sheet asks for 99; widen the first number (now 1-9), the "
       "second number (now 1-9), the trivial problems (now no) or ask for fewer problems"},
      {{"make", "practice", "add", "--first", "1-9", "--second", "1-9", "--problems", "99", "--trivial", "yes"},
       "these settings allow 45 different problems; the sheet asks for 99; widen the first number (now 1-9), the "
       "second number (now 1-9) or ask for fewer problems"},
      {{"make", "practice", "add", "--first", "1", "--second", "1", "--problems", "5", "--trivial", "maybe"},
       "--trivial: maybe not in {yes,no}"},
      {{"make", "practice", "--preset", "g6-long-division", "--trivial", "yes"},
       "--trivial goes with OPERATION: a whole description has its own sections"},
      {{"make", "practice", "subtract", "--first", "2", "--second", "1", "--problems", "5", "--regroup", "across-zeros"},
       "these settings allow 0 different problems; the sheet asks for 5; widen the first number to 3 digits or more"},
      {{"make", "practice", "multiply", "--first", "2", "--second", "2", "--problems", "5", "--regroup", "some"},
       "--regroup: regrouping applies to add and subtract"},
      {{"make", "practice", "add", "--first", "2", "--second", "2", "--problems", "5", "--remainders", "yes"},
       "--remainders: remainders apply to divide"},
      {{"make", "practice", "divide", "--first", "2", "--second", "1", "--problems", "5", "--carry", "yes"},
       "--carry: carrying applies to multiply"},
      {{"make", "practice", "add", "--first", "3", "--problems", "4"}, "--second is needed with OPERATION"},
      {{"make", "practice", "add", "--first", "10", "--second", "2", "--problems", "4"},
       "--first 10: a number has 1 to 9 digits"},
      {{"make", "practice", "add", "--first", "3-1", "--second", "2", "--problems", "4"},
       "--first: the range's low end is above its high end"},
      {{"make", "practice", "add", "--first", "1.5-2", "--second", "2", "--problems", "4"},
       "--first 1.5-2: give D digits or a range MIN-MAX"},
      {{"make", "practice", "--first", "3"},
       "make practice: give OPERATION with its options, --sheet FILE.toml, --preset NAME or --like SHEET, one of them"},
      {{"make", "practice", "add", "--preset", "g6-long-division"},
       "make practice: give OPERATION with its options, --sheet FILE.toml, --preset NAME or --like SHEET, one of them"},
      {{"make", "practice", "--preset", "g6-long-division", "--problems", "3"},
       "--problems goes with OPERATION: a whole description has its own sections"},
      {{"make", "practice", "--preset", "nothing"}, "--preset nothing: no such preset (sumforge presets lists them)"},
      {{"make", "practice", "--sheet", "missing.toml"}, "--sheet missing.toml: No such file or directory"},
      {{"make", "practice", "--sheet", "bad.toml"}, "--sheet bad.toml line 2: section 1, second: missing"},
      {{"make", "practice", "--like", "5"}, "--like 5: no set in the journal has sheet # 5"},
      {with(kColumnAddition, {"--copies", "501"}), "a class set has 1 to 500 sheets, not 501"},
      {with(kColumnAddition, {"--seed", "+5"}), "--seed +5 is not a whole number"},
      {with(kColumnAddition, {"-o", "sheets.prn"}),
       "-o sheets.prn: practice sheets are typeset pages, as PDF; a raw printer file or device takes the printer's "
       "bytes only: give FILE.pdf or |COMMAND"},
      {with(kColumnAddition, {"--keys", "/dev/null"}),
       "--keys /dev/null: practice sheets are typeset pages, as PDF; a raw printer file or device takes the "
       "printer's bytes only: give FILE.pdf or |COMMAND"},
      {with(kColumnAddition, {"--keys", ""}), "--keys needs a destination; leave it out to have the keys follow the sheets"},
      {with(kColumnAddition, {"-o", "a.pdf", "--keys", "a.pdf"}), "--keys a.pdf: the keys go apart from the sheets, not to -o's a.pdf"},
      {with(kColumnAddition, {"--dump", "no/folder/d.json"}),
       "--dump no/folder/d.json: cannot write in its folder: No such file or directory"},
      {with(kColumnAddition, {"--save-preset", "y3-column-addition-carrying"}),
       "--save-preset y3-column-addition-carrying: a shipped preset has that name; save yours under another"},
      {with(kColumnAddition, {"--save-preset", "Y3-Column-Addition-Carrying"}),
       "--save-preset Y3-Column-Addition-Carrying: a shipped preset has that name; save yours under another"},
      {with(kColumnAddition, {"--save-preset", ""}), "--save-preset needs a name: a preset's name has 1 to"},
      {with(kColumnAddition, {"--grade", "3"}), "--grade and --objective go with --save-preset NAME"},
      {with(kColumnAddition, {"--force"}), "--force goes with --save-preset NAME"},
      // The dump would replace the sheets, their keys or the description it came from.
      {with(kColumnAddition, {"-o", "p.pdf", "--dump", "p.pdf"}), "--dump p.pdf: the dump goes apart, not to -o's p.pdf"},
      {with(kColumnAddition, {"--keys", "k.pdf", "--dump", "./k.pdf"}),
       "--dump ./k.pdf: the dump goes apart, not to --keys's k.pdf"},
      {{"make", "practice", "--sheet", "bad.toml", "--dump", "bad.toml"},
       "--dump bad.toml: the dump goes apart, not to --sheet's bad.toml"},
      // Scaffolds where nothing takes them.
      {with(kColumnAddition, {"--layout", "horizontal", "--place-value", "always"}),
       "--place-value: place-value headers go over vertical problems"},
      {{"make", "practice", "divide", "--first", "3", "--second", "1", "--problems", "4", "--carry-boxes", "always"},
       "--carry-boxes: carry boxes go over vertical addition, subtraction and multiplication"},
      {{"make", "practice", "--preset", "drill-times-0-10", "--worked-keys"},
       "--worked-keys: a drill's key has no working to show"},
      {{"make", "practice", "--preset", "drill-times-0-10", "--boxes", "digits"},
       "--boxes, --carry-boxes and --place-value go with arithmetic sheets, not drills"},
      // Missing numbers take their operation after the kind, and only the options of their settings.
      {{"make", "practice", "missing", "--first", "1", "--problems", "3"},
       "make practice missing: give its operation, add, subtract, multiply, divide or partition"},
      {{"make", "practice", "missing", "halve", "--problems", "3"},
       "make practice missing: give its operation, add, subtract, multiply, divide or partition, not halve"},
      {{"make", "practice", "missing", "divide", "--remainders", "yes", "--problems", "3"},
       "--remainders does not go with missing"},
      {{"make", "practice", "missing", "add", "--first", "1"}, "--problems is needed with missing"},
      {{"make", "practice", "missing", "partition", "--box", "first", "--problems", "3"},
       "--box: does not apply to partition"},
      {{"make", "practice", "missing", "multiply", "--regroup", "some", "--problems", "3"},
       "--regroup: does not apply to multiply"},
      {{"make", "practice", "missing", "add", "--first", "1", "--second", "1", "--box", "result", "--problems", "40"},
       "these settings allow 36 different problems; the sheet asks for 40; widen the first number (now 1 digit), the "
       "second number (now 1 digit), the box (now result), the trivial problems (now no) or ask for fewer problems"},
      {{"make", "practice", "add", "--box", "first", "--first", "1", "--second", "1", "--problems", "3"},
       "--box does not go with add"},
      {{"make", "practice", "add", "subtract", "--first", "1", "--second", "1", "--problems", "3"},
       "make practice add subtract: add takes its options alone"},
      {{"make", "practice", "--preset", "g6-long-division", "--box", "first"},
       "--box goes with OPERATION: a whole description has its own sections"},
  };
  for (const auto& each : cases) {
    const Result result = run(each.arguments);
    EXPECT_EQ(result.status, kExitUsage) << each.error;
    EXPECT_EQ(result.out, "") << each.error;
    EXPECT_TRUE(result.errors.starts_with("sumforge: " + each.error)) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  }
  EXPECT_EQ(files_here(), (std::vector<std::string>{"bad.toml"}));
  EXPECT_TRUE(journaled().empty());
  settings_["SUMFORGE_PAPER"] = "a5";
  EXPECT_EQ(run(kColumnAddition).errors, "sumforge: SUMFORGE_PAPER must be letter or a4, not \"a5\"\n");
}

// The scaffolds asked for on the command line go over every section that takes them, into the
// journal with the description; the dump gives the boxes drawn.
TEST_F(MakePractice, ScaffoldOptionsGoIntoEachSectionThatTakesThem) {
  write_file(scratch_.path() / "mixed.toml", R"(title = "Mixed"
[[section]]
operation = "add"
first = 3
second = 3
problems = 4
[[section]]
operation = "divide"
first = 3
second = "2-9"
problems = 4
[[section]]
operation = "multiply"
first = 2
second = 1
problems = 4
layout = "horizontal"
)");
  const Result made = run({"make", "practice", "--sheet", "mixed.toml", "--boxes", "digits", "--carry-boxes",
                           "when-regrouping", "--place-value", "always", "--worked-keys", "-o", "m.pdf", "--dump",
                           "m.json"});
  ASSERT_EQ(made.status, kExitDone) << made.errors;
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 1u);
  const practice::Description description = journaled_sheet(entries[0].set)->description;
  using practice::Scaffold;
  using practice::Scaffolds;
  EXPECT_TRUE(description.worked_keys);
  ASSERT_EQ(description.sections.size(), 3u);
  EXPECT_EQ(description.sections[0].scaffolds, (Scaffolds{.boxes = Scaffold::always,
                                                          .carry_boxes = Scaffold::when_regrouping,
                                                          .place_value = Scaffold::always}));
  EXPECT_EQ(description.sections[1].scaffolds,
            (Scaffolds{.boxes = Scaffold::always, .carry_boxes = Scaffold::never, .place_value = Scaffold::always}));
  EXPECT_EQ(description.sections[2].scaffolds, (Scaffolds{.boxes = Scaffold::always}));
  // A reprint has them: the sheets and their worked keys, byte for byte.
  const Result again = run({"reprint", std::to_string(entries[0].id), "-o", "again.pdf"});
  ASSERT_EQ(again.status, kExitDone) << again.errors;
  EXPECT_EQ(read_file("again.pdf"), read_file("m.pdf"));
  // Boxes a digit: squares.
  const std::string json = read_file("m.json");
  std::smatch box;
  ASSERT_TRUE(std::regex_search(json, box, std::regex(R"re("w": ([\d.]+), "h": ([\d.]+)\})re")));
  EXPECT_EQ(box[1], box[2]);
}

// A sheet made, then reprinted from the journal "a day later": the same bytes, whole, worksheet
// alone and key alone.
TEST_F(MakePractice, AReprintIsTheSheetMadeByteForByte) {
  // Each round makes two sets from the same seed, one as a single PDF and one split into sheets
  // and keys. Run order gives the IDs used below: 1 is one.pdf, 2 is sheet.pdf with key.pdf, and 3
  // and 4 are the same with compact keys.
  for (const bool compact : {false, true}) {
    const std::string suffix = compact ? "-compact" : "";
    std::vector<std::string> arguments = with(kColumnAddition, {"--seed", "9"});
    if (compact) arguments.push_back("--compact-keys");
    ASSERT_EQ(run(with(arguments, {"-o", "one" + suffix + ".pdf"})).status, kExitDone);
    ASSERT_EQ(run(with(arguments, {"-o", "sheet" + suffix + ".pdf", "--keys", "key" + suffix + ".pdf"})).status, kExitDone);
  }
  const std::vector<JournalEntry> entries = journaled();
  // Four runs give four rows: keys sent to a file of their own do not make a second set.
  ASSERT_EQ(entries.size(), 4u);
  const std::string sheet = std::to_string(entries[0].set.sheet);
  // Reprints 3 and 4 do not pass --compact-keys, so they match only if the journal keeps that
  // choice. Each reprint writes over the same again.pdf, so the comparison must follow its own
  // run.
  for (const auto& [arguments, made] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"reprint", "1", "-o", "again.pdf"}, "one.pdf"},
           {{"reprint", "2", "--worksheet", "-o", "again.pdf"}, "sheet.pdf"},
           {{"reprint", "2", "--key", "-o", "again.pdf"}, "key.pdf"},
           {{"reprint", "3", "-o", "again.pdf"}, "one-compact.pdf"},
           {{"reprint", "4", "--key", "-o", "again.pdf"}, "key-compact.pdf"},
       }) {
    const Result result = run(arguments);
    ASSERT_EQ(result.status, kExitDone) << result.errors;
    EXPECT_EQ(read_file("again.pdf"), read_file(made)) << made;
  }
  // Four sets have the sheet number: the day picks none apart, the ID does.
  const std::string day = local_date_time(entries[0].set.time).substr(0, 10);
  const Result several = run({"reprint", "--sheet", sheet, "--on", day, "--key"});
  EXPECT_EQ(several.status, kExitUsage);
  EXPECT_TRUE(several.errors.starts_with("sumforge: 4 sets have sheet # " + sheet + " on " + day)) << several.errors;
  // A reprint refuses a raw printer file as `make` does, and leaves no file of that name.
  const Result raw = run({"reprint", "1", "-o", "sheet.prn"});
  EXPECT_EQ(raw.status, kExitUsage);
  EXPECT_FALSE(fs::exists("sheet.prn"));
}

// The sheet's language and decimal mark: the options', else the locale's, else English with the
// point; journaled, so that a reprint and a sheet made --like it keep them whatever the locale then.
TEST_F(MakePractice, TheLanguageAndDecimalMarkComeFromTheLocaleAndAreJournaled) {
  const std::vector<std::string> decimals = {"make",     "practice",  "add",    "--first", "1.00-9.99", "--second",
                                             "1.00-9.99", "--places", "2",      "--problems", "12"};
  const auto text_of = [](const std::string& pdf) {
    return run_program("pdftotext", {"-layout", pdf, "-"});
  };
  const std::regex comma(R"(\d,\d\d\b)");
  const std::regex point(R"(\d\.\d\d\b)");
  settings_["LANG"] = "de_DE.UTF-8";
  ASSERT_EQ(run(with(decimals, {"--seed", "4", "-o", "german.pdf"})).status, kExitDone);
  const std::string german = text_of("german.pdf");
  for (const char* word : {"Name", "Klasse", "Datum", "Lösungen"}) EXPECT_NE(german.find(word), std::string::npos) << word;
  EXPECT_TRUE(std::regex_search(german, comma)) << german;
  EXPECT_FALSE(std::regex_search(german, point)) << german;
  // LC_NUMERIC says the mark, LC_ALL both.
  settings_["LC_NUMERIC"] = "en_US.UTF-8";
  ASSERT_EQ(run(with(decimals, {"-o", "numeric.pdf"})).status, kExitDone);
  EXPECT_TRUE(std::regex_search(text_of("numeric.pdf"), point));
  settings_["LC_ALL"] = "es_ES.UTF-8";
  ASSERT_EQ(run(with(decimals, {"-o", "spanish.pdf"})).status, kExitDone);
  const std::string spanish = text_of("spanish.pdf");
  EXPECT_NE(spanish.find("Fecha"), std::string::npos);
  EXPECT_TRUE(std::regex_search(spanish, comma));
  settings_.erase("LANG");
  settings_.erase("LC_NUMERIC");
  settings_.erase("LC_ALL");
  const Result reprinted = run({"reprint", "1", "-o", "again.pdf"});
  ASSERT_EQ(reprinted.status, kExitDone) << reprinted.errors;
  EXPECT_EQ(read_file("again.pdf"), read_file("german.pdf"));
  const std::string sheet = std::to_string(journaled()[0].set.sheet);
  const Result like = run({"make", "practice", "--like", sheet, "-o", "like.pdf"});
  ASSERT_EQ(like.status, kExitDone) << like.errors;
  EXPECT_NE(text_of("like.pdf").find("Klasse"), std::string::npos);
  // The options win; a language alone brings its own mark where the locale names none.
  ASSERT_EQ(run(with(decimals, {"--language", "fr", "--decimal", "point", "-o", "french.pdf"})).status, kExitDone);
  const std::string french = text_of("french.pdf");
  EXPECT_NE(french.find("Classe"), std::string::npos);
  EXPECT_TRUE(std::regex_search(french, point));
  ASSERT_EQ(run(with(decimals, {"--language", "nl", "-o", "dutch.pdf"})).status, kExitDone);
  EXPECT_TRUE(std::regex_search(text_of("dutch.pdf"), comma));
  ASSERT_EQ(run(with(decimals, {"-o", "plain.pdf"})).status, kExitDone);
  const std::string plain = text_of("plain.pdf");
  EXPECT_NE(plain.find("Class"), std::string::npos);
  EXPECT_TRUE(std::regex_search(plain, point));
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 7u);
  const std::optional<JournaledSheet> journaled_french = journaled_sheet(entries[4].set);
  ASSERT_TRUE(journaled_french);
  EXPECT_EQ(journaled_french->description.language, practice::Language::fr);
  EXPECT_EQ(journaled_french->description.decimal, practice::DecimalMark::point);
  for (const auto& [option, value] : {std::pair{"--language", "pt"}, {"--decimal", "dot"}}) {
    EXPECT_EQ(run(with(decimals, {option, value, "-o", "refused.pdf"})).status, kExitUsage) << option;
  }
}

// A drill has no sections: it is journaled with its facts' operation and count, and reprints as made.
TEST_F(MakePractice, ADrillIsJournaledAndReprinted) {
  ASSERT_EQ(run({"make", "practice", "--preset", "drill-times-0-10", "--seed", "4", "-o", "drill.pdf"}).status,
            kExitDone);
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].set.parameters.operation, Operation::multiply);
  EXPECT_EQ(entries[0].set.parameters.problem_count, 100);
  const Result again = run({"reprint", "1", "-o", "again.pdf"});
  ASSERT_EQ(again.status, kExitDone) << again.errors;
  EXPECT_EQ(read_file("again.pdf"), read_file("drill.pdf"));
}

struct DumpedProblem {
  int sheet = 0;
  practice::Problem problem;
};

// Reads a decimal as its digits without the point, and the number of places after it. "12.05" has
// its point at index 2, giving 1205 and 5 - 2 - 1 = 2 places; "7" gives 7 and 0. Trailing zeros
// count, so "2.50" is 250 with 2 places. Text without digits makes stoll throw.
practice::Decimal decimal_of(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return {std::stoll(text), 0};
  return {std::stoll(text.substr(0, point) + text.substr(point + 1)), static_cast<int>(text.size() - point - 1)};
}

// The dump read with nothing of the program's own: a sheet's number, then its problems.
std::vector<std::vector<practice::Problem>> dumped_sheets(const std::string& json, std::vector<int>& numbers) {
  // One pattern with two alternatives: a sheet's heading fills group 1, a problem fills groups 2
  // to 6. Key order and spacing must match the dump exactly, because the iterator passes over text
  // that does not match without any error.
  const std::regex item(
      R"re(\{"sheet": (\d+)|"operation": "(\w+)", "operands": \["([\d.]+)", "([\d.]+)"\], "answer": "([\d.]+)", "remainder": (null|"[\d.]+"))re");
  std::vector<std::vector<practice::Problem>> sheets;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    // A heading opens a new list and the problems after it go into that list, so the heading must
    // come first. Both vectors grow together, which keeps numbers[i] the number of sheets[i].
    if (match[1].matched) {
      numbers.push_back(std::stoi(match[1]));
      sheets.emplace_back();
      continue;
    }
    practice::Problem problem;
    problem.operation = *frame::named_operation(match[2].str());
    problem.first = decimal_of(match[3]);
    problem.second = decimal_of(match[4]);
    problem.answer = decimal_of(match[5]);
    // Group 6 still has its quotes: "4" is 3 characters long, and substr(1, 1) leaves 4. For null
    // the remainder stays unset.
    if (match[6] != "null") problem.remainder = decimal_of(match[6].str().substr(1, match[6].length() - 2));
    sheets.back().push_back(problem);
  }
  return sheets;
}

// What was drawn reads back three ways: the dump, the PDF's text and the journal; the independent
// checker finds every rule kept and no problem repeated in the class set.
TEST_F(MakePractice, AClassSetReadsBackThroughTheDumpThePdfAndTheJournal) {
  write_file(scratch_.path() / "review.toml", R"(title = "Review"
[[section]]
operation = "add"
first = 3
second = 3
regroup = "none"
problems = 10
layout = "horizontal"
[[section]]
operation = "subtract"
first = 3
second = 3
regroup = "across-zeros"
problems = 10
layout = "horizontal"
[[section]]
operation = "divide"
first = 3
second = "6-8"
problems = 10
layout = "horizontal"
)");
  const Result made = run({"make", "practice", "--sheet", "review.toml", "--copies", "6", "-o", "review.pdf", "--keys",
                           "keys.pdf", "--dump", "review.json"});
  ASSERT_EQ(made.status, kExitDone) << made.errors;
  const practice::Description description =
      *practice::read_description(read_file("review.toml"), "review.toml").description;
  std::vector<int> numbers;
  const std::vector<std::vector<practice::Problem>> dumped = dumped_sheets(read_file("review.json"), numbers);
  ASSERT_EQ(dumped.size(), 6u);
  std::vector<practice::DrawnSheet> sheets;
  for (std::size_t index = 0; index < dumped.size(); ++index) {
    practice::DrawnSheet& sheet = sheets.emplace_back();
    sheet.sheet_number = numbers[index];
    for (std::size_t s = 0; s < 3; ++s) {
      practice::DrawnSection& section = sheet.sections.emplace_back();
      section.layout = practice::Layout::horizontal;
      section.problems = {dumped[index].begin() + 10 * std::ptrdiff_t(s), dumped[index].begin() + 10 * std::ptrdiff_t(s + 1)};
    }
  }
  EXPECT_EQ(practice::testing::class_set_faults(description, sheets, true), std::vector<std::string>{});
  // Each problem has a box for each digit of its answer and remainder, on a page of its sheet.
  const std::string json = read_file("review.json");
  const std::regex answer_and_boxes(R"re("answer": "(\d+)", "remainder": (null|"(\d+)"), "boxes": \[([^\]]*)\])re");
  std::size_t boxed = 0;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), answer_and_boxes); it != std::sregex_iterator(); ++it) {
    const std::string boxes = (*it)[4];
    const std::regex box(R"re(\{"page": 1, "x": [\d.]+, "y": [\d.]+, "w": [\d.]+, "h": [\d.]+\})re");
    const std::ptrdiff_t count =
        std::distance(std::sregex_iterator(boxes.begin(), boxes.end(), box), std::sregex_iterator());
    EXPECT_EQ(static_cast<std::size_t>(count), (*it)[1].length() + (*it)[3].length()) << (*it)[0];
    ++boxed;
  }
  EXPECT_EQ(boxed, 6u * 30u);
  // The keys' text says each problem as the dump has it.
  const std::string keys = std::regex_replace(
      run_program("pdftotext", {"-layout", (scratch_.path() / "keys.pdf").string(), "-"}), std::regex(" +"), " ");
  const std::map<frame::Operation, std::string> signs = {
      {frame::Operation::add, " + "}, {frame::Operation::subtract, " − "}, {frame::Operation::divide, " ÷ "}};
  for (const std::vector<practice::Problem>& problems : dumped) {
    for (const practice::Problem& problem : problems) {
      std::string line = practice::decimal_text(problem.first) + signs.at(problem.operation) +
                         practice::decimal_text(problem.second) + " = " + practice::decimal_text(problem.answer);
      EXPECT_NE(keys.find(line), std::string::npos) << line;
    }
  }
  // The journal draws each sheet again as it was drawn, in the language and with the decimal mark it
  // was made in: the test's locale names none.
  practice::Description made_in = description;
  made_in.language = practice::Language::en;
  made_in.decimal = practice::DecimalMark::point;
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 6u);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const std::optional<JournaledSheet> again = journaled_sheet(entries[index].set);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->description, made_in);
    EXPECT_EQ(again->sheet.sheet_number, numbers[index]);
    std::vector<practice::Problem> problems;
    for (const practice::DrawnSection& section : again->sheet.sections) {
      problems.insert(problems.end(), section.problems.begin(), section.problems.end());
    }
    EXPECT_EQ(problems, dumped[index]);
  }
  // --like makes new sheets of the same description.
  const Result like = run({"make", "practice", "--like", std::to_string(numbers[2]), "--copies", "2", "-o", "like.pdf"});
  ASSERT_EQ(like.status, kExitDone) << like.errors;
  const std::vector<JournalEntry> after = journaled();
  ASSERT_EQ(after.size(), 8u);
  EXPECT_EQ(journaled_sheet(after.back().set)->description, made_in);
  EXPECT_NE(after.back().set.seed, entries.back().set.seed);
}

// --trivial yes lets a section draw every problem of its operands, +0 and equal ones too: all 55
// sums of two one-digit numbers fit one sheet; the journal keeps the rule.
TEST_F(MakePractice, TrivialProblemsAreAskedForOnTheCommandLine) {
  const Result made = run({"make", "practice", "add", "--first", "1", "--second", "1", "--problems", "55",
                           "--trivial", "yes", "-o", "all.pdf", "--dump", "all.json"});
  ASSERT_EQ(made.status, kExitDone) << made.errors;
  std::vector<int> numbers;
  const std::vector<practice::Problem> problems = dumped_sheets(read_file("all.json"), numbers).at(0);
  EXPECT_EQ(problems.size(), 55u);
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                          [](const practice::Problem& p) { return p.first.scaled == 0 || p.second.scaled == 0; }));
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(journaled_sheet(entries[0].set)->description.sections.at(0).trivial);
}

// A sheet of missing numbers: its dump gives each problem's line with the box and the missing
// number, the key prints that number, the checker finds every rule kept, and the journal makes
// the same sheet again.
TEST_F(MakePractice, MissingNumbersAreMadeCheckedAndMadeAgain) {
  const Result made = run({"make", "practice", "missing", "subtract", "--first", "2", "--second", "1", "--box", "mixed",
                           "--regroup", "none", "--problems", "12", "--copies", "2", "-o", "gaps.pdf", "--keys", "keys.pdf",
                           "--dump", "gaps.json"});
  ASSERT_EQ(made.status, kExitDone) << made.errors;
  const std::string json = read_file("gaps.json");
  const std::regex item(R"re("kind": "missing", "operation": "subtract", "text": "([^"]+)", "answer": "(\d+)")re");
  std::vector<practice::Problem> dumped;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), item); it != std::sregex_iterator(); ++it) {
    practice::Problem& problem = dumped.emplace_back();
    problem.kind = "missing";
    problem.text = (*it)[1];
    problem.answer_text = (*it)[2];
  }
  ASSERT_EQ(dumped.size(), 24u) << json;
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 2u);
  const std::optional<JournaledSheet> again = journaled_sheet(entries[0].set);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->description.title, "Missing numbers");
  EXPECT_EQ(again->description.sections.at(0).settings.at("box"), "mixed");
  EXPECT_EQ(practice::testing::sheet_faults(again->description, again->sheet), std::vector<std::string>{});
  const std::string keys = std::regex_replace(
      run_program("pdftotext", {"-layout", (scratch_.path() / "keys.pdf").string(), "-"}), std::regex(" +"), " ");
  for (std::size_t index = 0; index < 12; ++index) {
    const practice::Problem& problem = again->sheet.sections[0].problems[index];
    EXPECT_EQ(problem.text, dumped[index].text);
    EXPECT_EQ(problem.answer_text, dumped[index].answer_text);
    std::string line = problem.text;
    line.replace(line.find("\u25A1"), std::string("\u25A1").size(), problem.answer_text);
    EXPECT_NE(keys.find(line), std::string::npos) << line << " is not in\n" << keys;
  }
}

TEST_F(MakePractice, PresetsAreListedByGradeAndATeachersOwnIsSavedAndUsed) {
  const Result listed = run({"presets"});
  ASSERT_EQ(listed.status, kExitDone);
  // Under its grade: the drills of grade 3 come first, by name.
  const std::size_t grade_3 = listed.out.find("Grade 3\n");
  ASSERT_NE(grade_3, std::string::npos) << listed.out;
  EXPECT_LT(listed.out.find("\n  g3-add-subtract-within-1000"), listed.out.find("Grade 4\n")) << listed.out;
  EXPECT_GT(listed.out.find("\n  g3-add-subtract-within-1000"), grade_3) << listed.out;
  EXPECT_NE(listed.out.find("CCSS 3.NBT.A.2: fluently add and subtract within 1000"), std::string::npos);
  const Result saved = run(with(kColumnAddition, {"--size", "large", "--save-preset", "friday", "--grade", "3",
                                                  "--objective", "Friday's column addition", "-o", "f.pdf"}));
  ASSERT_EQ(saved.status, kExitDone) << saved.errors;
  EXPECT_NE(saved.out.find("Preset saved: friday\n"), std::string::npos);
  const Result again = run({"presets"});
  EXPECT_NE(again.out.find("  friday                             Friday's column addition (your own)\n\nGrade 4"),
            std::string::npos)
      << again.out;
  ASSERT_EQ(run({"make", "practice", "--preset", "friday", "--seed", "3", "-o", "p.pdf"}).status, kExitDone);
  // A second save under the name replaces the first only when asked to.
  const std::vector<std::string> division = {"make", "practice", "divide", "--first", "3", "--second", "1",
                                             "--problems", "6", "--save-preset", "friday", "-o", "d.pdf"};
  const Result refused = run(division);
  EXPECT_EQ(refused.status, kExitUsage);
  EXPECT_EQ(refused.errors,
            "sumforge: --save-preset friday: you have a preset of that name; give --force to replace it, or save "
            "under another name\n");
  EXPECT_FALSE(fs::exists("d.pdf"));
  const std::vector<JournalEntry> entries = journaled();
  EXPECT_EQ(journaled_sheet(entries.back().set)->description, journaled_sheet(entries.front().set)->description);
  EXPECT_EQ(journaled_sheet(entries.back().set)->description.size, practice::PrintSize::large);
  const Result replaced = run(with(division, {"--force"}));
  ASSERT_EQ(replaced.status, kExitDone) << replaced.errors;
  EXPECT_NE(replaced.out.find("Preset saved: friday\n"), std::string::npos);
  Journal journal(scratch_.path() / "journal.sqlite");
  EXPECT_EQ(preset_named(&journal, "", "friday")->preset.description.sections.front().operations,
            std::vector<frame::Operation>{frame::Operation::divide});
}

// What make and make practice both take may come before the word practice or after it.
TEST_F(MakePractice, MakesOptionsComeBeforeOrAfterPractice) {
  const std::vector<std::string> section(kColumnAddition.begin() + 2, kColumnAddition.end());
  const Result before = run(with({"make", "--copies", "2", "--seed", "7", "-o", "before.pdf", "practice"}, section));
  ASSERT_EQ(before.status, kExitDone) << before.errors;
  const Result after = run(with(kColumnAddition, {"--copies", "2", "--seed", "7", "-o", "after.pdf"}));
  ASSERT_EQ(after.status, kExitDone) << after.errors;
  EXPECT_EQ(before.out.substr(0, before.out.find("Worksheets:")), after.out.substr(0, after.out.find("Worksheets:")));
  EXPECT_NE(before.out.find("2      "), std::string::npos) << before.out;
  // The same sheets, each with a code of its own.
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), 4U);
  for (std::size_t index = 0; index < 2; ++index) {
    EXPECT_EQ(entries[index].set.seed, entries[index + 2].set.seed);
    EXPECT_EQ(entries[index].set.practice, entries[index + 2].set.practice);
    EXPECT_NE(entries[index].set.code, entries[index + 2].set.code);
  }
}

TEST_F(MakePractice, ACommandGetsThePdfAndAJournalOffIsSaid) {
  const Result piped = run(with(kColumnAddition, {"-o", "|cat > piped.pdf"}));
  ASSERT_EQ(piped.status, kExitDone) << piped.errors;
  EXPECT_TRUE(read_file("piped.pdf").starts_with("%PDF-"));
  // By default, a new PDF here named after make, never replacing one.
  for (int round = 0; round < 2; ++round) ASSERT_EQ(run(kColumnAddition).status, kExitDone);
  std::vector<std::string> made;
  for (const std::string& name : files_here()) {
    if (name.starts_with("sumforge-")) made.push_back(name);
  }
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[1].ends_with("-make.pdf")) << made[1];
  EXPECT_TRUE(made[0].ends_with("-make.pdf") || made[0].ends_with("-make-2.pdf")) << made[0];
  EXPECT_TRUE(read_file(made[1]).starts_with("%PDF-"));
  settings_["SUMFORGE_JOURNAL"] = "off";
  const Result off = run(with(kColumnAddition, {"-o", "off.pdf"}));
  EXPECT_EQ(off.status, kExitDone);
  EXPECT_EQ(off.errors, "sumforge: nothing is journaled (SUMFORGE_JOURNAL=off)\n");
  EXPECT_TRUE(fs::exists("off.pdf"));
}

// A set past the page's size is made all the same, after one line of warning on standard error;
// one within it is made without a word.
TEST_F(MakePractice, ASetLargerThanThePageMakesIsMadeAfterAWarning) {
  const std::vector<std::string> large = {"make",     "practice", "add",      "--first", "3",      "--second",
                                          "3",        "--problems", "120",    "--copies", "101",   "-o",
                                          "large.pdf"};
  const Result made = run(large);
  ASSERT_EQ(made.status, kExitDone) << made.errors;
  EXPECT_EQ(made.errors.rfind("sumforge: warning: a large set: 12,120 problems on about ", 0), 0u) << made.errors;
  EXPECT_TRUE(made.errors.ends_with("pages, and their keys; it may take minutes and much memory\n")) << made.errors;
  EXPECT_EQ(std::count(made.errors.begin(), made.errors.end(), '\n'), 1) << made.errors;
  EXPECT_EQ(journaled().size(), 101u);
  EXPECT_EQ(run(with(kColumnAddition, {"--copies", "100", "-o", "within.pdf"})).errors, "");
}

// Fractions, mixed numbers, percentages, place value and the order of operations from the command
// line: each sheet's problems keep their kind's rules, and its dump gives each one's text and answer.
TEST_F(MakePractice, FractionPercentPlaceValueAndOrderSheetsAreMadeAndChecked) {
  const std::vector<std::vector<std::string>> sections{
      {"fraction", "add", "--denominators", "2-12", "--related", "yes"},
      {"mixed", "subtract", "--wholes", "1-4"},
      {"percent", "--percents", "5,10,20,25,50", "--amounts", "20-900"},
      {"place-value", "compose", "--places", "2"},
      {"order", "--brackets", "with"},
  };
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::vector<std::string> arguments{"make", "practice"};
    arguments.insert(arguments.end(), sections[i].begin(), sections[i].end());
    const std::string dump = "kind" + std::to_string(i) + ".json";
    const Result made = run(with(arguments, {"--problems", "20", "-o", "kind" + std::to_string(i) + ".pdf", "--dump", dump}));
    ASSERT_EQ(made.status, kExitDone) << made.errors;
    const std::string json = read_file(dump);
    const std::regex item("\"kind\": \"" + sections[i][0] + "\", \"text\": \"[^\"]+\", \"answer\": \"[^\"]+\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(json.begin(), json.end(), item), std::sregex_iterator()), 20) << json;
  }
  const std::vector<JournalEntry> entries = journaled();
  ASSERT_EQ(entries.size(), sections.size());
  for (const JournalEntry& entry : entries) {
    const std::optional<JournaledSheet> again = journaled_sheet(entry.set);
    ASSERT_TRUE(again);
    EXPECT_EQ(practice::testing::sheet_faults(again->description, again->sheet), std::vector<std::string>{});
  }
  const Result refused = run({"make", "practice", "fraction", "add", "--denominators", "4-4", "--related", "same",
                              "--problems", "20", "-o", "few.pdf"});
  EXPECT_EQ(refused.status, kExitUsage);
  EXPECT_NE(refused.errors.find("these settings allow 3 different problems; the sheet asks for 20; widen the "
                                "denominators (now 4-4), the denominators' pairs (now the same) or ask for fewer problems"),
            std::string::npos)
      << refused.errors;
}

}  // namespace
}  // namespace sumforge
