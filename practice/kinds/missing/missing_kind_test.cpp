// Missing numbers: every problem the settings allow, counted exactly and numbered both ways, keeps
// the checker's rules; sheets of them are refused with the count, drawn without repeats whatever
// the order of their sections, and read and written as TOML.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "practice/description_toml.h"
#include "practice/draw.h"
#include "practice/dump.h"
#include "practice/kinds/kinds.h"
#include "practice/kinds/missing/missing_kind.h"
#include "practice/testing/sheet_check.h"

namespace sumforge::practice {
namespace {

KindSettings settings(KindSettings given) { return with_fallbacks(missing_kind(), std::move(given)); }

Section missing_section(KindSettings given, int problems) {
  Section section;
  section.operations.clear();
  section.kind = "missing";
  section.settings = settings(std::move(given));
  section.problems = problems;
  return section;
}

Description sheet_of(std::vector<Section> sections) {
  Description description;
  description.title = "Missing numbers";
  description.sections = std::move(sections);
  return description;
}

// The problems of the four operations under the same settings, counted one by one by the checker.
std::uint64_t checked_count(const Section& operation_section) {
  std::uint64_t count = 0;
  const frame::Operation operation = operation_section.operations.front();
  const int places = operation_section.places;
  const int second_places = second_has_places(operation) ? places : 0;
  std::set<std::string> seen;
  for (std::int64_t a = lowest_value(operation_section.first); a <= highest_value(operation_section.first); ++a) {
    for (std::int64_t b = lowest_value(operation_section.second); b <= highest_value(operation_section.second); ++b) {
      Problem problem;
      problem.operation = operation;
      problem.first = {a, places};
      problem.second = {b, second_places};
      if (operation == frame::Operation::add) problem.answer = {a + b, places};
      if (operation == frame::Operation::subtract) problem.answer = {a - b, places};
      if (operation == frame::Operation::multiply) problem.answer = {a * b, places};
      if (operation == frame::Operation::divide) {
        if (b == 0 || a % b != 0) continue;
        problem.answer = {a / b, places};
      }
      if (!testing::problem_faults(operation_section, problem).empty()) continue;
      if (seen.insert(testing::problem_identity(problem)).second) ++count;
    }
  }
  return count;
}

struct CountCase {
  const char* what;
  KindSettings given;
  Section operations;  // the four operations' section they come from; no operations: a partition
  int boxes;
};

Section no_operations() {
  Section section;
  section.operations.clear();
  return section;
}

Section operation_section(frame::Operation operation, Operand first, Operand second, void (*adjust)(Section&) = [](Section&) {}) {
  Section section;
  section.operations = {operation};
  section.first = first;
  section.second = second;
  adjust(section);
  return section;
}

TEST(MissingNumbers, EveryProblemIsCountedOnceAndKeepsTheRules) {
  using frame::Operation;
  const CountCase cases[] = {
      {"sums, the box first", {{"operation", "add"}, {"box", "first"}, {"first", "1"}, {"second", "1"}},
       operation_section(Operation::add, digits_operand(1), digits_operand(1)), 1},
      {"differences without regrouping, any box",
       {{"operation", "subtract"}, {"first", "2"}, {"second", "1"}, {"regroup", "none"}},
       operation_section(Operation::subtract, digits_operand(2), digits_operand(1),
                         [](Section& s) { s.regroup = Regrouping::none; }), 3},
      {"decimal sums, the result", {{"operation", "add"}, {"box", "result"}, {"first", "0.1-1.5"}, {"second", "0.1-0.9"}, {"places", "1"}},
       operation_section(Operation::add, range_operand(1, 15), range_operand(1, 9), [](Section& s) { s.places = 1; }), 1},
      {"times tables, the box second", {{"operation", "multiply"}, {"box", "second"}, {"first", "2-12"}, {"second", "2-12"}},
       operation_section(Operation::multiply, range_operand(2, 12), range_operand(2, 12)), 1},
      // Trivial products are x1 and equal factors: a factor 0 leaves the missing number open.
      {"products without carrying, with trivial ones", {{"operation", "multiply"}, {"first", "2"}, {"second", "1"}, {"carry", "no"}, {"trivial", "yes"}},
       operation_section(Operation::multiply, digits_operand(2), range_operand(1, 9),
                         [](Section& s) { s.carry = Carrying::no, s.trivial = true; }), 3},
      {"divisions, the divisor missing", {{"operation", "divide"}, {"box", "second"}, {"first", "2"}, {"second", "2-9"}},
       operation_section(Operation::divide, digits_operand(2), range_operand(2, 9)), 1},
      {"partitions of three digits", {{"operation", "partition"}, {"first", "100-999"}}, no_operations(), 0},
      {"partitions of tenths", {{"operation", "partition"}, {"first", "0.1-9.9"}, {"places", "1"}}, no_operations(), 0},
      {"partitions with a part alone", {{"operation", "partition"}, {"first", "1-120"}, {"trivial", "yes"}}, no_operations(), 0},
  };
  for (const CountCase& row : cases) {
    SCOPED_TRACE(row.what);
    const KindSettings given = settings(row.given);
    ASSERT_EQ(missing_kind().fault(given), std::nullopt);
    const auto problems = missing_kind().problems(given);
    if (!row.operations.operations.empty()) {
      EXPECT_EQ(problems->size(), checked_count(row.operations) * static_cast<std::uint64_t>(row.boxes));
    } else {
      // Each number's parts other than 0, when it has two or more (or one, with trivial problems).
      const Operand first = *operand_from_text(given.at("first"), std::stoi(given.at("places")));
      const std::size_t least = given.at("trivial") == "yes" ? 1 : 2;
      std::uint64_t expected = 0;
      for (std::int64_t n = first.low; n <= first.high; ++n) {
        const std::string digits = std::to_string(n);
        const auto parts = static_cast<std::size_t>(std::count_if(digits.begin(), digits.end(), [](char c) { return c != '0'; }));
        if (parts >= least) expected += parts;
      }
      EXPECT_EQ(problems->size(), expected);
    }
    Draws draws(7);
    std::set<std::string> identities;
    for (std::uint64_t index = 0; index < problems->size(); ++index) {
      const Problem problem = problems->at(index, draws);
      ASSERT_EQ(problems->index_of(problem), index) << problem.text;
      ASSERT_EQ(missing_kind().check(given, problem), std::vector<std::string>{}) << problem.text;
      ASSERT_TRUE(identities.insert(problem.identity).second) << problem.text;
    }
  }
}

TEST(MissingNumbers, TheTextShowsTheBoxAndTheAnswerFillsIt) {
  const KindSettings given = settings({{"operation", "add"}, {"box", "first"}, {"first", "5-5"}, {"second", "7-7"}});
  const auto sums = missing_kind().problems(given);
  Draws draws(1);
  const Problem sum = sums->at(0, draws);
  EXPECT_TRUE(sum.text == "\u25A1 + 7 = 12" || sum.text == "\u25A1 + 5 = 12") << sum.text;
  EXPECT_EQ(sum.answer_text, sum.text == "\u25A1 + 7 = 12" ? "5" : "7");
  const auto parts = missing_kind().problems(settings({{"operation", "partition"}, {"first", "956-956"}}));
  std::set<std::string> texts;
  for (std::uint64_t index = 0; index < parts->size(); ++index) texts.insert(parts->at(index, draws).text);
  EXPECT_EQ(texts, (std::set<std::string>{"956 = \u25A1 + 50 + 6", "956 = 900 + \u25A1 + 6", "956 = 900 + 50 + \u25A1"}));
  const Problem tenths = missing_kind().problems(settings({{"operation", "partition"}, {"first", "4.7-4.7"}, {"places", "1"}}))->at(0, draws);
  EXPECT_EQ(tenths.text, "4.7 = 4 + \u25A1");
  EXPECT_EQ(tenths.answer_text, "0.7");
  // A wrong answer, or a box where the settings do not put it, is found.
  Problem wrong = sum;
  wrong.answer_text = "6";
  EXPECT_FALSE(missing_kind().check(given, wrong).empty());
  Problem moved = sum;
  moved.text = "5 + 7 = \u25A1";
  moved.answer_text = "12";
  EXPECT_FALSE(missing_kind().check(given, moved).empty());
}

TEST(MissingNumbers, SettingsThatCannotBeDrawnAreRefused) {
  struct Case {
    const char* what;
    Description description;
    std::string message;
  };
  const Case cases[] = {
      {"too few partitions", sheet_of({missing_section({{"operation", "partition"}, {"first", "11-14"}}, 10)}),
       "these settings allow 8 different problems; the sheet asks for 10; widen the first number (now 11-14) or ask "
       "for fewer problems"},
      {"too few sums", sheet_of({missing_section({{"operation", "add"}, {"box", "result"}, {"first", "1"}, {"second", "1"}}, 40)}),
       "these settings allow 36 different problems; the sheet asks for 40; widen the first number (now 1 digit), the "
       "second number (now 1 digit), the box (now result), the trivial problems (now no) or ask for fewer problems"},
      {"a box in a partition", sheet_of({missing_section({{"operation", "partition"}, {"box", "first"}}, 5)}),
       "section 1, box: does not apply to partition"},
      {"regrouping in a product", sheet_of({missing_section({{"operation", "multiply"}, {"regroup", "none"}}, 5)}),
       "section 1, regroup: does not apply to multiply"},
      {"only a factor of 0", sheet_of({missing_section({{"operation", "multiply"}, {"first", "0-0"}, {"trivial", "yes"}}, 5)}),
       "section 1, first: a number of 0 leaves the missing number open: give numbers from 1"},
      {"a partition wider than a line", sheet_of({missing_section({{"operation", "partition"}, {"first", "6"}}, 5)}),
       "section 1, first: a partition's number has at most 5 digits (99999): its parts fill a line"},
      {"an unknown box", sheet_of({missing_section({{"box", "last"}}, 5)}),
       "section 1, box: must be one of first, second, result, mixed"},
      {"squared paper", [] {
         Description d = sheet_of({missing_section({}, 5)});
         d.sections[0].squared_paper = true;
         return d;
       }(),
       "section 1, grid: squared paper goes under long multiplication and division"},
      // Section 2 allows 8; section 1, the same problems and more, would take them in either order.
      {"two sections that share problems",
       sheet_of({missing_section({{"operation", "partition"}, {"first", "11-19"}}, 12),
                 missing_section({{"operation", "partition"}, {"first", "11-14"}}, 8)}),
       "sections 1 and 2, missing: these settings allow 18 different problems in section 1; the sheet asks for 20 "
       "there and in section 2 together (the sections may draw the same problems); widen, in section 1, the first "
       "number (now 11-19) or ask for fewer problems"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(refusal(row.description), row.message);
  }
}

TEST(MissingNumbers, SectionsThatShareProblemsAreDrawnWhateverTheirOrder) {
  const Section wide = missing_section({{"operation", "partition"}, {"first", "11-19"}}, 10);
  const Section narrow = missing_section({{"operation", "partition"}, {"first", "11-14"}}, 8);
  // 36 sums each, none shared: the box first and the box second ask different numbers.
  const Section box_first = missing_section({{"box", "first"}, {"first", "1"}, {"second", "1"}}, 30);
  const Section box_second = missing_section({{"box", "second"}, {"first", "1"}, {"second", "1"}}, 30);
  for (const Description& description : {sheet_of({wide, narrow}), sheet_of({narrow, wide}),
                                          sheet_of({box_first, box_second}), sheet_of({box_second, box_first})}) {
    ASSERT_EQ(refusal(description), std::nullopt);
    for (std::int64_t seed = 0; seed < 20; ++seed) {
      ClassSetHistory history;
      const DrawnSheet sheet = draw_sheet(description, seed, history);
      std::set<std::string> texts;
      for (std::size_t s = 0; s < sheet.sections.size(); ++s) {
        ASSERT_EQ(sheet.sections[s].problems.size(), static_cast<std::size_t>(description.sections[s].problems));
        EXPECT_EQ(sheet.sections[s].form, ProblemForm::line_with_box);
        for (const Problem& problem : sheet.sections[s].problems) {
          EXPECT_EQ(missing_kind().check(description.sections[s].settings, problem), std::vector<std::string>{});
          EXPECT_TRUE(texts.insert(problem.text).second) << problem.text;
        }
      }
    }
  }
}

TEST(MissingNumbers, AClassSetTakesFreshProblemsWhileThereAreAny) {
  // 36 sums with the box first: three sheets of 12 use each once.
  const Description description =
      sheet_of({missing_section({{"operation", "add"}, {"box", "first"}, {"first", "1"}, {"second", "1"}}, 12)});
  const std::vector<DrawnSheet> sheets = draw_class_set(description, 5, 4);
  std::set<std::string> identities;
  for (std::size_t s = 0; s < 3; ++s) {
    for (const Problem& problem : sheets[s].sections[0].problems) EXPECT_TRUE(identities.insert(problem.identity).second);
  }
  EXPECT_EQ(identities.size(), 36u);
}

// Random settings of every operation, box and rule: whatever is drawn, the independent checker
// finds each problem keeping its section's settings and no repeat while others remain.
TEST(MissingNumbers, RandomSettingsGiveSoundClassSets) {
  std::mt19937_64 random(20270104);
  auto pick = [&random](std::vector<std::string> choices) { return choices[random() % choices.size()]; };
  int drawn = 0;
  for (int round = 0; round < 300; ++round) {
    KindSettings given{{"operation", pick({"add", "subtract", "multiply", "divide", "partition"})},
                       {"first", pick({"1", "2", "3", "10-99", "100-250"})},
                       {"trivial", pick({"yes", "no"})}};
    if (given["operation"] != "partition") {
      given["box"] = pick({"first", "second", "result", "mixed"});
      given["second"] = pick({"1", "2", "2-9", "10-20"});
    }
    if (given["operation"] == "add" || given["operation"] == "subtract") {
      given["regroup"] = pick({"any", "none", "some", "all"});
      given["places"] = pick({"0", "1", "2"});
      if (given["places"] != "0") given["first"] = pick({"1", "2", "3"});
      if (given["places"] != "0") given["second"] = pick({"1", "2"});
    }
    if (given["operation"] == "multiply") given["carry"] = pick({"any", "yes", "no"});
    const Description description = sheet_of({missing_section(given, 1 + static_cast<int>(random() % 12))});
    if (refusal(description)) continue;
    ++drawn;
    const auto allowed = missing_kind().problems(description.sections[0].settings)->size();
    const std::vector<DrawnSheet> sheets = draw_class_set(description, static_cast<std::int64_t>(random() % 1000), 3);
    const bool room_for_all = allowed >= 3u * static_cast<std::uint64_t>(description.sections[0].problems);
    EXPECT_EQ(testing::class_set_faults(description, sheets, room_for_all), std::vector<std::string>{})
        << description_toml(description);
  }
  EXPECT_GT(drawn, 150);
}

TEST(MissingNumbers, TheTomlReadsBackAsWrittenAndTheDumpGivesTheText) {
  const std::string text =
      "kind = \"arithmetic\"\n"
      "size = \"normal\"\n"
      "title = \"Missing numbers\"\n"
      "\n"
      "[[section]]\n"
      "box = \"second\"\n"
      "first = \"10-20\"\n"
      "instruction = \"Fill in the box.\"\n"
      "kind = \"missing\"\n"
      "layout = \"horizontal\"\n"
      "operation = \"subtract\"\n"
      "places = 0\n"
      "problems = 5\n"
      "regroup = \"none\"\n"
      "second = 1\n"
      "trivial = false\n"
      "\n"
      "[[section]]\n"
      "boxes = \"always\"\n"
      "first = 3\n"
      "instruction = \"\"\n"
      "kind = \"missing\"\n"
      "layout = \"vertical\"\n"
      "operation = \"partition\"\n"
      "places = 0\n"
      "problems = 4\n"
      "trivial = false\n";
  const DescriptionReading reading = read_description(text, "sheet.toml");
  ASSERT_TRUE(reading.description) << reading.error;
  EXPECT_EQ(description_toml(*reading.description), text);
  EXPECT_EQ(reading.description->sections[0].settings.at("box"), "second");
  EXPECT_EQ(reading.description->sections[1].scaffolds.boxes, Scaffold::always) << "a box a digit of its answer";
  const DescriptionReading carried = read_description(
      "[[section]]\nkind = \"missing\"\nproblems = 4\ncarry_boxes = \"always\"\n", "sheet.toml");
  EXPECT_EQ(carried.error, "sheet.toml line 4: section 1, carry_boxes: unknown key") << "carries stand over columns";

  const DescriptionReading unknown = read_description(
      "[[section]]\nkind = \"missing\"\nproblems = 4\nremainders = true\n", "sheet.toml");
  EXPECT_EQ(unknown.error, "sheet.toml line 4: section 1, remainders: unknown key");
  const DescriptionReading wrong_kind = read_description("[[section]]\nkind = \"gaps\"\nproblems = 4\n", "sheet.toml");
  EXPECT_TRUE(wrong_kind.error.starts_with("sheet.toml line 2: section 1, kind: must be one of arithmetic, missing"))
      << wrong_kind.error;

  ClassSetHistory history;
  const DrawnSheet sheet = draw_sheet(*reading.description, 3, history);
  const std::string json = dump_json({sheet});
  const Problem& first = sheet.sections[0].problems[0];
  EXPECT_NE(json.find("{\"section\": 1, \"kind\": \"missing\", \"operation\": \"subtract\", \"text\": \"" + first.text +
                      "\", \"answer\": \"" + first.answer_text + "\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"operation\": \"partition\", \"text\": \""), std::string::npos) << json;
}

}  // namespace
}  // namespace sumforge::practice
