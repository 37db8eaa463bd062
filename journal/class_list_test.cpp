#include "journal/class_list.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

using namespace std::string_literals;

// Tiers run 2, 3, 1 and over again, each fiftieth pupil has large print, and the notes are empty.
// Lines end in CRLF.
std::string pupils_file(std::size_t count) {
  std::string csv = "name,tier,print,notes\r\n";
  for (std::size_t number = 1; number <= count; ++number) {
    csv += "Pupil " + std::to_string(number) + "," + std::to_string(number % 3 + 1) + "," +
           (number % 50 == 0 ? "large" : "") + ",\r\n";
  }
  return csv;
}

TEST(ClassListFile, ReadsQuotingOrderAndBlanksAsSpreadsheetsWriteThem) {
  // The columns are out of order, in mixed case and with blanks around them, and the lines end in
  // LF, CRLF or nothing, so one file covers the reader's freedoms together.
  const std::string csv =
      "Notes , NAME,Tier,print\n"
      "\"Sits at the front, left\", Sam Lee ,2,Large\n"
      "\n"
      "\"Says \"\"hi\"\"\",Zoë Ångström,core,\r\n"
      ",\"O'Neil, Pat\",3,normal";  // no line end at the end
  // Values are matched by column name, not by position, and an empty print gives normal.
  const std::vector<Pupil> expected = {{"Sam Lee", "2", true, "Sits at the front, left"},
                                       {"Zoë Ångström", "core", false, "Says \"hi\""},
                                       {"O'Neil, Pat", "3", false, ""}};
  EXPECT_EQ(read_class_list(csv), expected);
}

TEST(ClassListFile, KeepsNamesComposedAndMeasuresThemSo) {
  const std::string csv = "name,tier,print,notes\nZoe\u0308 Ng,1,,\n" + std::string(63, 'a') + "e\u0308,1,,\n" +
                          "\u05D3\u05E0\u05D4 \u0623\u062D\u0645\u062F,1,,\n";
  const std::vector<Pupil> pupils = read_class_list(csv);
  ASSERT_EQ(pupils.size(), 3u);
  EXPECT_EQ(pupils[0].name, "Zoë Ng");
  EXPECT_EQ(pupils[1].name, std::string(63, 'a') + "ë");  // 64 characters once composed
  EXPECT_EQ(pupils[2].name, "\u05D3\u05E0\u05D4 \u0623\u062D\u0645\u062F");  // right-to-left letters are names
}

TEST(ClassListFile, TakesTwoHundredPupilsAndRefusesPastItsBound) {
  const std::vector<Pupil> pupils = read_class_list(pupils_file(200));
  ASSERT_EQ(pupils.size(), 200u);
  // Index 49 is pupil 50: 50 % 3 + 1 is tier 3, and 50 divides evenly by 50, so the print is
  // large.
  EXPECT_EQ(pupils[49], (Pupil{"Pupil 50", "3", true, ""}));
  EXPECT_EQ(pupils.back().name, "Pupil 200");
  try {
    read_class_list(pupils_file(kMostPupils + 1));
    ADD_FAILURE() << "too many pupils read";
  } catch (const ClassListError& error) {
    EXPECT_EQ(error.line(), kMostPupils + 2);
  }
}

// Each file is refused at the first fault, where it is.
TEST(ClassListFile, RefusesEachFaultWithItsLineAndColumn) {
  const std::string header = "name,tier,print,notes\n";
  struct Case {
    std::string csv;
    std::string report;
  } cases[] = {
      {"", "line 1, column 1: the file is empty: the first line names the columns name, tier, print and notes"},
      {"name,tier,notes\nSam,1,\n",
       "line 1, column 1: the column print is missing: the first line names the columns name, tier, print and notes"},
      {"name,tier,print,notes,age\n",
       "line 1, column 23: the column \"age\" is not one of name, tier, print and notes"},
      {"name,tier,print,Name\n", "line 1, column 17: the column name is named twice"},
      {header, "line 2, column 1: no pupils: the file has its header alone"},
      {header + "Sam Lee,1,,\nAda,2,,\nsam lee,3,,\n", "line 4, column 1: \"sam lee\" is on line 2 already"},
      {header + "Sam,,,\n", "line 2, column 5: a tier is needed: 1 to 32 letters and digits, as 1, 2, 3"},
      {header + "Sam,2b or not,,\n",
       "line 2, column 5: the tier \"2b or not\" is not: 1 to 32 letters and digits, as 1, 2, 3"},
      {header + "Sam," + std::string(33, '1') + ",,\n",
       "line 2, column 5: the tier \"" + std::string(33, '1') + "\" is not: 1 to 32 letters and digits, as 1, 2, 3"},
      {header + "Sam,1,big,\n", "line 2, column 7: the print \"big\" is not normal or large (empty is normal)"},
      {header + "  ,1,,\n", "line 2, column 1: a name is needed"},
      {header + std::string(65, 'a') + ",1,,\n", "line 2, column 1: a name of at most 64 characters"},
      {header + "Sam,1,," + std::string(501, 'n') + "\n", "line 2, column 8: notes of at most 500 characters"},
      {header + "Sam,1,\n", "line 2, column 7: 3 fields where the header has 4"},
      {header + "Sam,1,,,x\n", "line 2, column 9: 5 fields where the header has 4"},
      {header + "   \n", "line 2, column 4: 1 field where the header has 4"},
      {"\xEF\xBB\xBF" + header + "Sam,1,,\n",
       "line 1, column 1: a byte-order mark: save the file as UTF-8 without one (\"CSV UTF-8\" adds one)"},
      {"\xFF\xFEn\0a\0"s, "line 1, column 1: a UTF-16 byte-order mark: save the file as UTF-8"},
      {header + "Zo\xEB,1,,\n", "line 2, column 3: not UTF-8 (the byte 0xEB): save the file as UTF-8"},
      {header + "Zoë,1,,\xC0\xAF\n", "line 2, column 8: not UTF-8 (the byte 0xC0): save the file as UTF-8"},
      {header + "Sam\tLee,1,,\n", "line 2, column 4: a control character (U+0009)"},
      {header + "Sam,1,,\x1b[31m\n", "line 2, column 8: a control character (U+001B)"},
      {header + "Sam,1,,x\ry\n", "line 2, column 9: a control character (U+000D)"},
      {header + "Sam,1,,\xC2\x85\n", "line 2, column 8: a control character (U+0085)"},
      {header + "Sam,1,,\"two\r\nlines\"\n",
       "line 2, column 8: this field's quote is not closed on its line (each pupil is one line)"},
      {header + "Sam,1,,\"open",
       "line 2, column 8: this field's quote is not closed on its line (each pupil is one line)"},
      {header + "Sam,1,,\"a\rb\"\n", "line 2, column 10: a control character (U+000D)"},
      {header + "Sam \"Sunny\" Lee,1,,\n",
       "line 2, column 5: a quote inside a field that does not begin with one: put the whole field in quotes, its "
       "quotes doubled"},
      {header + "\"Sam\" Lee,1,,\n", "line 2, column 6: after a field's closing quote, a comma or the line's end"},
      {header + "Ada,1,,\n\nSam,1,,x\0y\n"s, "line 4, column 9: a control character (U+0000)"},
      {header + "Zoë Ng,1,,\nZOË NG,2,,\n", "line 3, column 1: \"ZOË NG\" is on line 2 already"},
      {header + "Zoë Ng,1,,\n\"Zoe\u0308 Ng\",2,,\n", "line 3, column 1: \"Zoe\u0308 Ng\" is on line 2 already"},
      {header + "Sam,1,,\n \u200B\u00A0\u2060 ,1,,\n", "line 3, column 2: a name is needed: this one shows nothing"},
      {header + "Sam,1,,\n\u3000,1,,\n", "line 3, column 1: a name is needed: this one shows nothing"},
      {header + "Sam,1,,\nJoëlle \u202Egnp.exe,1,,\n",
       "line 3, column 8: a control of bidirectional text (U+202E) in a name"},
      {header + "\u2067\u05D3\u05E0\u05D4\u2069,1,,\n", "line 2, column 1: a control of bidirectional text (U+2067) in a name"},
      {header + "Ada\u200F,1,,\n", "line 2, column 4: a control of bidirectional text (U+200F) in a name"},
      {header + std::string(63, 'a') + "e\u0308\u0301,1,,\n", "line 2, column 1: a name of at most 64 characters"},
  };
  for (const Case& c : cases) {
    try {
      read_class_list(c.csv);
      ADD_FAILURE() << "read: " << c.report;
    } catch (const ClassListError& error) {
      EXPECT_EQ(error.what(), c.report);
    }
  }
}

TEST(ClassListFile, NamesAClassWithinItsRule) {
  EXPECT_EQ(class_name_problem("4B"), "");
  EXPECT_EQ(class_name_problem("Année 3 Chêne"), "");
  for (const std::string& refused : std::vector<std::string>{"", " 4B", "4B ", std::string(41, 'x')}) {
    EXPECT_EQ(class_name_problem(refused),
              "a class's name is 1 to 40 characters, with no blanks around them, as 4B or \"Year 3 Oak\"")
        << refused;
  }
  EXPECT_EQ(class_name_problem("4\x1b"
                               "B"),
            "a class's name has no control characters");
  EXPECT_EQ(class_name_problem("4\xff"), "a class's name is UTF-8 text");
  for (const char* dotted : {".", "..", ".4B"}) {
    EXPECT_EQ(class_name_problem(dotted), "a class's name does not start with a dot") << dotted;
  }
  EXPECT_EQ(class_name_problem("4.B."), "");
}

}  // namespace
}  // namespace sumforge
