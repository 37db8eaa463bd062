#include "practice/dump.h"

#include <gtest/gtest.h>

namespace sumforge::practice {
namespace {

TEST(Dump, WritesEachSheetsProblemsAsDecimalStrings) {
  DrawnSheet first;
  first.sheet_number = 235;
  first.sections.push_back({"", Layout::vertical, false,
                            {Problem{frame::Operation::add, {347, 0}, {285, 0}, {632, 0}, std::nullopt},
                             Problem{frame::Operation::subtract, {4724, 2}, {50, 2}, {4674, 2}, std::nullopt}}});
  // 262 is 4 x 65 + 2, so this problem has a remainder, written as a string where the others give
  // null.
  first.sections.push_back({"Divide.", Layout::horizontal, true,
                            {Problem{frame::Operation::divide, {262, 0}, {65, 0}, {4, 0}, Decimal{2, 0}}}});
  DrawnSheet second;
  second.sheet_number = 7;
  second.sections.push_back({"", Layout::vertical, false,
                             {Problem{frame::Operation::multiply, {5, 1}, {3, 0}, {15, 1}, std::nullopt}}});
  EXPECT_EQ(dump_json({first, second}),
            "[{\"sheet\": 235, \"problems\": ["
            "{\"section\": 1, \"operation\": \"add\", \"operands\": [\"347\", \"285\"], \"answer\": \"632\", \"remainder\": null}, "
            "{\"section\": 1, \"operation\": \"subtract\", \"operands\": [\"47.24\", \"0.50\"], \"answer\": \"46.74\", \"remainder\": null}, "
            "{\"section\": 2, \"operation\": \"divide\", \"operands\": [\"262\", \"65\"], \"answer\": \"4\", \"remainder\": \"2\"}]},\n"
            " {\"sheet\": 7, \"problems\": ["
            "{\"section\": 1, \"operation\": \"multiply\", \"operands\": [\"0.5\", \"3\"], \"answer\": \"1.5\", \"remainder\": null}]}]\n");
  EXPECT_EQ(dump_json({}), "[]\n");
}

TEST(Dump, NamesEachSheetsCodeAndPupilWhereItHasThem) {
  DrawnSheet coded;
  coded.sheet_number = 874;
  coded.code = "K7QF3M";
  coded.pupil = "Zoë \"Zed\" Ng";
  coded.sections.push_back({"", Layout::vertical, false, {Problem{frame::Operation::add, {3, 0}, {4, 0}, {7, 0}, std::nullopt}}});
  DrawnSheet plain = coded;
  plain.pupil.clear();
  EXPECT_EQ(dump_json({coded, plain}),
            "[{\"sheet\": 874, \"code\": \"K7QF3M\", \"pupil\": \"Zoë \\\"Zed\\\" Ng\", \"problems\": ["
            "{\"section\": 1, \"operation\": \"add\", \"operands\": [\"3\", \"4\"], \"answer\": \"7\", \"remainder\": null}]},\n"
            " {\"sheet\": 874, \"code\": \"K7QF3M\", \"problems\": ["
            "{\"section\": 1, \"operation\": \"add\", \"operands\": [\"3\", \"4\"], \"answer\": \"7\", \"remainder\": null}]}]\n");
}

TEST(Dump, GivesEachProblemsAnswerBoxesWhereTheyAreKnown) {
  DrawnSheet sheet;
  sheet.sheet_number = 12;
  sheet.sections.push_back({"", Layout::vertical, false,
                            {Problem{frame::Operation::divide, {85, 0}, {7, 0}, {12, 0}, Decimal{1, 0}},
                             Problem{frame::Operation::add, {3, 0}, {4, 0}, {7, 0}, std::nullopt}}});
  const SheetBoxes boxes{{{1, 96.5, 180, 20, 20}, {1, 116.5, 180, 20, 20}, {1, 160.25, 180, 20, 20}},
                         {{2, 40, 72.125, 9.5, 21.6}}};
  EXPECT_EQ(dump_json({sheet}, {boxes}),
            "[{\"sheet\": 12, \"problems\": ["
            "{\"section\": 1, \"operation\": \"divide\", \"operands\": [\"85\", \"7\"], \"answer\": \"12\", \"remainder\": \"1\", "
            "\"boxes\": [{\"page\": 1, \"x\": 96.5, \"y\": 180, \"w\": 20, \"h\": 20}, "
            "{\"page\": 1, \"x\": 116.5, \"y\": 180, \"w\": 20, \"h\": 20}, "
            "{\"page\": 1, \"x\": 160.25, \"y\": 180, \"w\": 20, \"h\": 20}]}, "
            "{\"section\": 1, \"operation\": \"add\", \"operands\": [\"3\", \"4\"], \"answer\": \"7\", \"remainder\": null, "
            "\"boxes\": [{\"page\": 2, \"x\": 40, \"y\": 72.125, \"w\": 9.5, \"h\": 21.6}]}]}]\n");
}

TEST(Dump, DecimalTextWritesEveryPlace) {
  EXPECT_EQ(decimal_text({47424, 2}), "474.24");
  EXPECT_EQ(decimal_text({632, 0}), "632");
  EXPECT_EQ(decimal_text({5, 1}), "0.5");
  EXPECT_EQ(decimal_text({7, 3}), "0.007");
  EXPECT_EQ(decimal_text({0, 2}), "0.00");
  EXPECT_EQ(decimal_text({-1205, 2}), "-12.05");
  // The lowest 64-bit value has no positive counterpart, so simply negating it to get its digits
  // would overflow.
  EXPECT_EQ(decimal_text({INT64_MIN, 0}), "-9223372036854775808");
}

}  // namespace
}  // namespace sumforge::practice
