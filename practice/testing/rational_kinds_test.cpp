// The fraction, mixed-number, percentage, place-value and order-of-operations kinds through the
// kind's interface: every problem their settings allow keeps the checker's rules and finds its
// number again, and the checker, reading text alone, finds each broken rule.
#include <gtest/gtest.h>

#include "practice/description_toml.h"
#include "practice/draw.h"
#include "practice/dump.h"
#include "practice/kinds/kinds.h"
#include "practice/testing/sheet_check.h"

namespace sumforge::practice {
namespace {

struct KindCase {
  std::string_view kind;
  KindSettings given;
};

KindSettings settings_of(const KindCase& c) { return with_fallbacks(*problem_kind_named(c.kind), c.given); }

TEST(RationalKinds, EveryProblemKeepsTheCheckersRulesAndFindsItsNumber) {
  const std::vector<KindCase> cases{
      {"fraction", {{"operation", "add"}, {"related", "yes"}}},
      {"fraction", {{"operation", "add"}, {"denominators", "2-6"}, {"improper", "yes"}, {"answers", "mixed"}}},
      {"fraction", {{"operation", "subtract"}, {"related", "same"}}},
      {"fraction", {{"operation", "subtract"}, {"denominators", "2-8"}}},
      {"fraction", {{"operation", "multiply"}, {"denominators", "2-6"}}},
      {"fraction", {{"operation", "multiply-whole"}, {"answers", "mixed"}}},
      {"fraction", {{"operation", "divide-whole"}}},
      {"fraction", {{"operation", "of"}, {"amounts", "2-60"}}},
      {"mixed", {{"operation", "add"}, {"related", "yes"}, {"denominators", "2-8"}}},
      {"mixed", {{"operation", "subtract"}, {"denominators", "2-5"}}},
      {"mixed", {{"operation", "multiply-whole"}}},
      {"percent", {}},
      {"percent", {{"percents", "12,15,35"}, {"amounts", "100-700"}, {"places", "1"}}},
      {"place-value", {{"operation", "multiply"}, {"places", "2"}, {"numbers", "1-99"}}},
      {"place-value", {{"operation", "divide"}, {"factors", "10,100"}}},
      {"place-value", {{"operation", "compose"}, {"places", "2"}, {"numbers", "1-999"}}},
      {"order", {{"numbers", "1-9"}}},
      {"order", {{"operations", "3"}, {"numbers", "2-6"}, {"brackets", "with"}}},
      {"order", {{"numbers", "1-6"}, {"signs", "subtract,divide"}, {"negative", "yes"}, {"fractional", "yes"}}},
  };
  Draws draws(7);
  for (const KindCase& c : cases) {
    const ProblemKind& kind = *problem_kind_named(c.kind);
    const KindSettings settings = settings_of(c);
    SCOPED_TRACE(std::string(c.kind) + " " + settings.begin()->second);
    ASSERT_EQ(kind.fault(settings), std::nullopt);
    const auto problems = kind.problems(settings);
    ASSERT_GT(problems->size(), 0u);
    for (std::uint64_t index = 0; index < problems->size(); index += 1 + problems->size() / 3000) {
      const Problem problem = problems->at(index, draws);
      EXPECT_EQ(kind.check(settings, problem), std::vector<std::string>{}) << problem.text << " = " << problem.answer_text;
      EXPECT_EQ(problems->index_of(problem), index) << problem.text;
    }
  }
}

TEST(RationalKinds, TheCheckerFindsEachBrokenRule) {
  struct Wrong {
    KindCase settings;
    std::string text;
    std::string answer;
    std::string fault;
  };
  const std::vector<Wrong> cases{
      {{"fraction", {}}, "1/4 + 1/8", "5/8", "the answer 5/8 is not 1/4 + 1/8 = 3/8"},
      {{"fraction", {}}, "1/4 + 2/8", "1/2", "2/8 is not a fraction in simplest form"},
      {{"fraction", {}}, "1/4 + 1/4", "2/4", "the answer 2/4 is not in the key's form"},
      {{"fraction", {}}, "3/4 + 3/4", "1 1/2", "the answer 1 1/2 is not in the key's form"},
      {{"fraction", {{"answers", "mixed"}}}, "3/4 + 3/4", "3/2", "the answer 3/2 is not in the key's form"},
      {{"fraction", {}}, "0/4 + 1/4", "1/4", "0/4 is not a fraction in simplest form"},
      {{"fraction", {}}, "1/1 + 1/4", "5/4", "1/1 is not a fraction in simplest form"},
      {{"fraction", {}}, "5/4 + 1/4", "3/2", "5/4 is not a proper fraction"},
      {{"fraction", {{"denominators", "2-6"}}}, "1/2 + 1/8", "5/8", "1/8: its denominator is outside 2-6"},
      {{"fraction", {{"related", "yes"}}}, "1/3 + 1/4", "7/12", "the denominators are not related"},
      {{"fraction", {{"related", "same"}}}, "1/2 + 1/4", "3/4", "the denominators are not the same"},
      {{"fraction", {{"operation", "subtract"}}}, "1/4 \u2212 1/2", "-1/4", "the difference is not above 0"},
      {{"fraction", {}}, "1/4 \u2212 1/8", "1/8", "not the operation: 1/4 \u2212 1/8"},
      {{"fraction", {{"operation", "of"}}}, "3/4 of 10", "15/2", "the answer of 3/4 of 10 is not whole"},
      {{"fraction", {{"operation", "multiply-whole"}}}, "2/3 \u00d7 11", "22/3", "11 is not a whole number in 2-10"},
      {{"mixed", {}}, "2 1/3 + 3/4", "3 1/12", "3/4 is not a mixed number"},
      {{"mixed", {}}, "5 1/3 + 1 1/4", "6 7/12", "5 1/3: its whole part is outside 1-3"},
      {{"mixed", {}}, "2 1/3 + 1 1/4", "43/12", "the answer 43/12 is not in the key's form"},
      {{"percent", {}}, "15% of 40", "6", "15% is not one of the percents 5,10,20,25,50"},
      {{"percent", {}}, "5% of 30", "1.5", "the answer of 5% of 30 has more than 0 places"},
      {{"percent", {}}, "10% of 1000", "100", "1000 is not a whole amount in 20-900"},
      {{"place-value", {}}, "3.4 \u00d7 20", "68", "20 is not one of 10,100,1000"},
      {{"place-value", {}}, "3.45 \u00d7 10", "34.5", "3.45 has more than 1 places"},
      {{"place-value", {}}, "3.4 \u00d7 100", "34", "the answer 34 is not 3.4 \u00d7 100 = 340"},
      {{"place-value", {{"operation", "divide"}, {"answer-places", "2"}}}, "0.7 \u00f7 100", "0.007",
       "the answer of 0.7 \u00f7 100 has more than 2 places"},
      {{"place-value", {{"operation", "compose"}}}, "300 + 4000 + 6", "4306",
       "the parts of 300 + 4000 + 6 are not added largest first"},
      {{"place-value", {{"operation", "compose"}}}, "4000 + 306", "4306", "306 is not one place's part"},
      {{"order", {}}, "3 + 4 \u00d7 2", "14", "the answer 14 is not 3 + 4 \u00d7 2 = 11"},
      {{"order", {}}, "2 \u2212 6 \u00f7 2", "-1", "a step below 0 in 2 \u2212 6 \u00f7 2"},
      {{"order", {}}, "7 \u00f7 2 + 1", "9/2", "a step not whole in 7 \u00f7 2 + 1"},
      {{"order", {}}, "(3 \u00d7 4) + 2", "14", "brackets that change nothing: (3 \u00d7 4) + 2"},
      {{"order", {{"brackets", "with"}}}, "3 + 4 \u00d7 2", "11", "no brackets: 3 + 4 \u00d7 2"},
      {{"order", {}}, "3 + 4 + 2 + 1", "10", "not a problem of 2 operations: 3 + 4 + 2 + 1"},
      {{"order", {}}, "13 + 4 \u00d7 2", "21", "13 is not a whole number in 2-12"},
  };
  for (const Wrong& c : cases) {
    const ProblemKind& kind = *problem_kind_named(c.settings.kind);
    Problem problem;
    problem.kind = std::string(c.settings.kind);
    problem.text = c.text;
    problem.answer_text = c.answer;
    const auto faults = kind.check(settings_of(c.settings), problem);
    EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
        << c.text << " = " << c.answer << ": " << (faults.empty() ? "no fault" : faults[0]);
  }
}

// Typed on a screen, a fraction's answer is read as a fraction, in simplest form as the sheet asks.
TEST(RationalKinds, ATypedAnswerIsReadAsItsKindWritesIt) {
  struct Typed {
    std::string_view kind, answer, typed;
    bool right;
  };
  const Typed cases[] = {
      {"fraction", "3/4", "3/4", true},      {"fraction", "3/4", " 3 / 4 ", true},
      {"fraction", "3/4", "6/8", false},     {"fraction", "3/4", "0.75", false},
      {"fraction", "3/4", "", false},        {"mixed", "2 1/3", "2 1/3", true},
      {"mixed", "2 1/3", "7/3", false},      {"mixed", "2 1/3", "7 / 3", false},
      {"mixed", "2 1/3", " 2  1/3", true},   {"fraction", "18", "18", true},
      {"percent", "86.4", "86,4", true},     {"place-value", "0.07", "0.070", true},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::string(c.answer) + " typed as '" + std::string(c.typed) + "'");
    Problem problem;
    problem.kind = c.kind;
    problem.answer_text = c.answer;
    EXPECT_EQ(problem_kind_named(c.kind)->answer_right(c.typed, problem), c.right);
  }
}

TEST(RationalKinds, SettingsFaultsNameTheSetting) {
  struct Case {
    KindCase settings;
    SettingFault fault;
  };
  const std::vector<Case> cases{
      {{"fraction", {{"denominators", "1-12"}}}, {"denominators", "from 2 to 100, the lower first (now 1-12)"}},
      {{"fraction", {{"denominators", "twelve"}}}, {"denominators", "must be a range MIN-MAX of whole numbers"}},
      {{"fraction", {{"related", "maybe"}}}, {"related", "must be one of no, yes or same"}},
      {{"fraction", {{"improper", "sometimes"}}}, {"improper", "must be yes or no"}},
      {{"mixed", {{"wholes", "0-3"}}}, {"wholes", "from 1 to 100, the lower first (now 0-3)"}},
      {{"percent", {{"percents", "5,,10"}}}, {"percents", "must be whole numbers with commas: 5,10,20"}},
      {{"percent", {{"percents", "5,100"}}}, {"percents", "different percents, each from 1 to 99 (now 5,100)"}},
      {{"place-value", {{"factors", "10,50"}}}, {"factors", "different factors of 10, 100 and 1000 (now 10,50)"}},
      {{"order", {{"signs", "add,power"}}}, {"signs", "must be some of add,subtract,multiply,divide with commas"}},
      {{"order", {{"operations", "3"}, {"numbers", "1-20"}}}, {"numbers", "at most 12 numbers wide with 3 operations (now 1-20)"}},
  };
  for (const Case& c : cases) {
    const auto fault = problem_kind_named(c.settings.kind)->fault(settings_of(c.settings));
    ASSERT_TRUE(fault) << c.fault.message;
    EXPECT_EQ(fault->setting, c.fault.setting);
    EXPECT_EQ(fault->message, c.fault.message);
  }
}

// A sheet of each kind read from TOML as a teacher writes it, drawn as a class set, written back
// canonically and read again to the same description; every sheet keeps the checker's rules and
// its dump gives each problem's text and answer.
TEST(RationalKinds, SheetsOfEachKindFromTomlAndBack) {
  const std::vector<std::pair<std::string, std::string>> sheets{
      {"fraction", "kind = \"fraction\"\noperation = \"add\"\ndenominators = \"2-12\"\nrelated = \"yes\"\n"},
      {"fraction", "kind = \"fraction\"\noperation = \"of\"\namounts = \"10-200\"\n"},
      {"mixed", "kind = \"mixed\"\noperation = \"subtract\"\nwholes = \"1-5\"\nrelated = \"yes\"\n"},
      {"percent", "kind = \"percent\"\npercents = \"5,10,20,25,50\"\namounts = \"20-900\"\n"},
      {"place-value", "kind = \"place-value\"\noperation = \"divide\"\nplaces = 1\nanswer-places = 2\n"},
      {"order", "kind = \"order\"\noperations = 3\nnumbers = \"2-9\"\nbrackets = \"with\"\n"},
  };
  for (const auto& [kind, section] : sheets) {
    const DescriptionReading read = read_description("title = \"Practice\"\n[[section]]\nproblems = 20\n" + section, "sheet.toml");
    ASSERT_TRUE(read.description) << read.error;
    const Description& description = *read.description;
    ASSERT_EQ(description.sections.at(0).kind, kind);
    const DescriptionReading again = read_description(description_toml(description), "again.toml");
    ASSERT_TRUE(again.description) << again.error << "\n" << description_toml(description);
    EXPECT_EQ(*again.description, description) << description_toml(description);

    ASSERT_EQ(refusal(description), std::nullopt);
    const std::vector<DrawnSheet> drawn = draw_class_set(description, 36, 3);
    EXPECT_EQ(testing::class_set_faults(description, drawn, true), std::vector<std::string>{});
    const std::string dump = dump_json(drawn);
    const Problem& first = drawn[0].sections[0].problems[0];
    EXPECT_NE(dump.find("\"text\": \"" + first.text + "\", \"answer\": \"" + first.answer_text + "\""), std::string::npos)
        << dump.substr(0, 300);
  }
}

}  // namespace
}  // namespace sumforge::practice
