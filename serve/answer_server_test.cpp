// The pupil's page through the server, on sheets a journal of its own keeps: a code opens its own
// sheet only while open, with a box for each answer and remainder; the answers are marked once; a
// wrong or closed code says one thing; codes are tried 10 a minute; the forms are guarded; a
// pupil's session is no teacher's.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <regex>

#include "journal/journal.h"
#include "practice/description_toml.h"
#include "runtime/testing/scratch_files.h"
#include "serve/answer_pages.h"
#include "serve/page_language.h"
#include "serve/sign_in.h"
#include "serve/testing/running_server.h"
#include "service/answers.h"
#include "service/practice_set.h"
#include "service/pupil_sheets.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The value of the first hidden field `name` on a page.
std::string field_value(const std::string& page, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(page, match, std::regex("name=\"" + name + "\" value=\"([^\"]*)\""))) return "";
  return match[1];
}

// A browser's cookies, as a server's Set-Cookie headers give them.
struct Browser {
  std::map<std::string, std::string> cookies;
  std::string language = {};  // what it sends as Accept-Language; "" for nothing
  httplib::Headers headers(int port) const {
    std::string cookie;
    for (const auto& [name, value] : cookies) cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    httplib::Headers headers{{"Origin", "http://127.0.0.1:" + std::to_string(port)}};
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    if (!language.empty()) headers.emplace("Accept-Language", language);
    return headers;
  }
  void keep(const httplib::Result& result) {
    if (!result) return;
    for (const auto& [key, value] : result->headers) {
      if (key != "Set-Cookie") continue;
      const std::size_t equals = value.find('=');
      cookies[value.substr(0, equals)] = value.substr(equals + 1, value.find(';') - equals - 1);
    }
  }
};

class AnswerServerTest : public testing::RunningServer {
 protected:
  void SetUp() override {
    const std::string file = (scratch_.path() / "journal.sqlite").string();
    Journal journal(file);
    const ClassList list{"4B", {{"Ada", "1", false, ""}, {"Ben", "1", false, ""}}};
    journal.add_class(list, false, 1766396280);
    PupilSheetOrder order;
    order.class_name = "4B";
    order.tiers = *preset_tiers(&journal, "", "g4-long-division-remainders", list);
    const PupilSheets made = make_pupil_sheets(order, list, &journal);
    ids_ = journal_pupil_sheets(journal, order, made, "4b.pdf");
    for (const PupilSheet& sheet : made.sheets) sheets_.push_back(sheet.sheet);
    service_.answers = std::make_unique<AnswerDesk>(
        [file](std::string_view name) -> std::optional<std::string> {
          return name == "SUMFORGE_JOURNAL" ? std::optional(file) : std::nullopt;
        },
        AnswerDesk::Seeing::whole_journal);
    RunningServer::SetUp();
  }
  std::int64_t now() const { return static_cast<std::int64_t>(std::time(nullptr)); }
  // A practice set of one sheet made from the description, journaled and opened for answers for
  // an hour: the sheet, and its set's ID.
  std::pair<practice::DrawnSheet, std::int64_t> open_practice_sheet(const practice::Description& description) {
    PracticeOrder order{.description = description};
    Journal kept = journal();
    const PracticeSet set = make_practice_set(order, &kept);
    journal_practice_set(kept, order, set, "practice.pdf");
    const practice::DrawnSheet& drawn = set.sheets.front();
    const std::int64_t id = kept.list({.code = drawn.code}).front().id;
    AnswerOpeningRequest request{.set_id = id, .until = now() + 3600};
    EXPECT_TRUE(std::holds_alternative<AnswerOpening>(service_.answers->open(request, std::nullopt, now())));
    return {drawn, id};
  }
  void open(bool second_try = false, MarksShown marks = MarksShown::now) {
    AnswerOpeningRequest request{.class_name = "4B", .until = now() + 3600, .marks = marks, .second_try = second_try};
    ASSERT_TRUE(std::holds_alternative<AnswerOpening>(service_.answers->open(request, std::nullopt, now())));
  }
  httplib::Result get(Browser& browser, const std::string& path) {
    httplib::Result result = client().Get(path, browser.headers(port_));
    browser.keep(result);
    return result;
  }
  httplib::Result post(Browser& browser, const std::string& path, const httplib::Params& params) {
    httplib::Result result = client().Post(path, browser.headers(port_), params);
    browser.keep(result);
    return result;
  }
  // The code typed on the code's form, as a browser sends it.
  httplib::Result enter(Browser& browser, const std::string& code) {
    const httplib::Result form = get(browser, "/answer");
    return post(browser, "/answer", {{"csrf", field_value(form->body, "csrf")}, {"code", code}});
  }
  Journal journal() { return Journal(scratch_.path() / "journal.sqlite"); }

  ScratchDirectory scratch_;
  std::vector<std::int64_t> ids_;
  std::vector<practice::DrawnSheet> sheets_;  // Ada's, then Ben's
};

TEST_F(AnswerServerTest, ACodeOpensItsOwnSheetWhoseAnswersAreMarkedOnce) {
  open();
  Browser ada;
  // Typed in small letters, with blanks around it.
  std::string typed = sheets_[0].code;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const httplib::Result sheet = enter(ada, "  " + typed.substr(0, 3) + " " + typed.substr(3) + " ");
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->status, 200) << sheet->body;
  EXPECT_TRUE(holds(sheet->body, "Sheet " + std::to_string(sheets_[0].sheet_number) + " \xC2\xB7 Ada"));
  EXPECT_FALSE(holds(sheet->body, "Ben"));
  const std::vector<practice::Problem> problems = problems_in_order(sheets_[0]);
  for (std::size_t i = 1; i <= problems.size(); ++i) {
    EXPECT_TRUE(holds(sheet->body, "name=\"a" + std::to_string(i) + "\"")) << i;
    EXPECT_EQ(holds(sheet->body, "name=\"r" + std::to_string(i) + "\""), problems[i - 1].remainder.has_value()) << i;
  }
  EXPECT_TRUE(holds(sheet->body, "inputmode=\"decimal\""));

  // The first right (its remainder as "R 3"), the second wrong, the third blank, the rest right.
  httplib::Params answers{{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const std::string index = std::to_string(i + 1);
    const practice::Problem& problem = problems[i];
    std::string answer = practice::decimal_text(problem.answer);
    if (i == 1) answer = "+" + practice::decimal_text({problem.answer.scaled + 1, problem.answer.places});
    if (i == 2) answer = "";
    answers.emplace("a" + index, " " + answer + " ");
    if (problem.remainder) answers.emplace("r" + index, "R " + practice::decimal_text(*problem.remainder));
  }
  const int right = static_cast<int>(problems.size()) - 2;
  const httplib::Result marked = post(ada, "/answer/submit", answers);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->status, 200);
  EXPECT_TRUE(holds(marked->body, "You got " + std::to_string(right) + " of " + std::to_string(problems.size())))
      << marked->body;
  const std::optional<Score> score = journal().score_of(ids_[0]);
  ASSERT_TRUE(score);
  EXPECT_EQ(score->correct, right);

  // Sent again, nothing changes; the page shows what was sent.
  answers.erase("attempt");
  answers.emplace("attempt", "1");
  const httplib::Result again = post(ada, "/answer/submit", answers);
  EXPECT_EQ(again->status, 409);
  EXPECT_EQ(journal().score_of(ids_[0])->entered_at, score->entered_at);
  const httplib::Result later = get(ada, "/answer");
  EXPECT_TRUE(holds(later->body, "You got " + std::to_string(right)));
  EXPECT_FALSE(holds(later->body, "action=\"/answer/submit\""));
  EXPECT_FALSE(journal().score_of(ids_[1])) << "Ben's sheet untouched";
}

// A sheet of missing numbers, on a decimal-comma sheet: each problem on its printed line with the
// input in the box's place, marked against what goes in the box, not the operation's answer.
TEST_F(AnswerServerTest, AMissingNumberSheetIsAnsweredInItsBoxes) {
  const practice::DescriptionReading reading = practice::read_description(R"(title = "Missing numbers"
decimal = "comma"
[[section]]
kind = "missing"
operation = "add"
first = 2
second = 1
box = "first"
problems = 4
[[section]]
kind = "missing"
operation = "partition"
first = 2
places = 1
problems = 4
)",
                                                                          "missing.toml");
  ASSERT_TRUE(reading.description) << reading.error;
  const auto [drawn, id] = open_practice_sheet(*reading.description);

  Browser pupil;
  const httplib::Result sheet = enter(pupil, drawn.code);
  ASSERT_EQ(sheet->status, 200) << sheet->body;
  const std::vector<practice::Problem> problems = problems_in_order(drawn);
  ASSERT_EQ(problems.size(), 8u);
  EXPECT_FALSE(holds(sheet->body, practice::kBox)) << "the box is the input";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    std::string line = problems[i].text;
    std::replace(line.begin(), line.end(), '.', ',');
    const std::size_t box = line.find(practice::kBox);
    const std::string input = "<input class=\"box\" type=\"text\" inputmode=\"decimal\" autocomplete=\"off\" name=\"a" +
                              std::to_string(i + 1) + "\"";
    EXPECT_TRUE(holds(sheet->body, line.substr(0, box) + input)) << line;
    EXPECT_FALSE(holds(sheet->body, "name=\"r" + std::to_string(i + 1) + "\""));
  }

  // The sums' first numbers: the first answered with the sum printed, the second blank, the rest
  // right; the parts typed with the decimal comma.
  httplib::Params answers{{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    std::string answer = problems[i].answer_text;
    std::replace(answer.begin(), answer.end(), '.', ',');
    if (i == 0) answer = practice::decimal_text(problems[i].answer);
    if (i == 1) answer = "";
    answers.emplace("a" + std::to_string(i + 1), answer);
  }
  ASSERT_NE(practice::decimal_text(problems[0].answer), problems[0].answer_text);
  const httplib::Result marked = post(pupil, "/answer/submit", answers);
  ASSERT_EQ(marked->status, 200);
  EXPECT_TRUE(holds(marked->body, "You got 6 of 8 right.")) << marked->body;
  EXPECT_EQ(journal().score_of(id)->correct, 6);
}

// A fraction is typed with its bar, which a tablet's number pad lacks, and marked as a fraction.
TEST_F(AnswerServerTest, AFractionSheetIsTypedAsTextAndMarkedAsFractions) {
  const practice::DescriptionReading reading = practice::read_description(R"(title = "Fractions"
[[section]]
kind = "fraction"
operation = "add"
related = "yes"
problems = 4
)",
                                                                          "fractions.toml");
  ASSERT_TRUE(reading.description) << reading.error;
  const practice::DrawnSheet drawn = open_practice_sheet(*reading.description).first;

  Browser pupil;
  const httplib::Result sheet = enter(pupil, drawn.code);
  ASSERT_EQ(sheet->status, 200) << sheet->body;
  EXPECT_TRUE(holds(sheet->body, "inputmode=\"text\" autocomplete=\"off\" name=\"a1\"")) << sheet->body;
  EXPECT_FALSE(holds(sheet->body, "inputmode=\"decimal\""));
  const std::vector<practice::Problem> problems = problems_in_order(drawn);
  httplib::Params answers{{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}};
  // The first as the key gives it, the second with its bar spaced out, the third not reduced.
  std::string spaced = problems[1].answer_text;
  if (const std::size_t bar = spaced.find('/'); bar != std::string::npos) spaced.replace(bar, 1, " / ");
  answers.emplace("a1", problems[0].answer_text);
  answers.emplace("a2", " " + spaced);
  answers.emplace("a3", problems[2].answer_text == "1" ? "2/2" : problems[2].answer_text + "0");
  answers.emplace("a4", "");
  const httplib::Result marked = post(pupil, "/answer/submit", answers);
  ASSERT_EQ(marked->status, 200);
  EXPECT_TRUE(holds(marked->body, "You got 2 of 4 right.")) << marked->body;
}

TEST_F(AnswerServerTest, MarksHeldBackShowOnceReleasedAndASecondTryReplacesTheFirst) {
  open(true, MarksShown::later);
  Browser ben;
  const httplib::Result sheet = enter(ben, sheets_[1].code);
  ASSERT_EQ(sheet->status, 200);
  const std::size_t problems = problems_in_order(sheets_[1]).size();
  const httplib::Result first = post(ben, "/answer/submit", {{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}});
  ASSERT_EQ(first->status, 200);
  EXPECT_TRUE(holds(first->body, "Your answers are in. Your teacher will show you your marks."));
  EXPECT_FALSE(holds(first->body, "You got")) << "nothing told before the release";
  EXPECT_FALSE(holds(first->body, "not right"));
  EXPECT_EQ(field_value(first->body, "attempt"), "2") << "a second try offered";

  service_.answers->release({.class_name = "4B"}, std::nullopt, now());
  httplib::Params all_right{{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "2"}};
  int index = 0;
  for (const practice::Problem& problem : problems_in_order(sheets_[1])) {
    all_right.emplace("a" + std::to_string(++index), practice::decimal_text(problem.answer));
    if (problem.remainder) all_right.emplace("r" + std::to_string(index), practice::decimal_text(*problem.remainder));
  }
  const httplib::Result second = post(ben, "/answer/submit", all_right);
  EXPECT_TRUE(holds(second->body, "You got " + std::to_string(problems) + " of " + std::to_string(problems)));
  EXPECT_FALSE(holds(second->body, "action=\"/answer/submit\"")) << "no third try";
  EXPECT_EQ(journal().score_of(ids_[1])->correct, static_cast<int>(problems));
  EXPECT_EQ(post(ben, "/answer/submit", all_right)->status, 409);
}

// Every word the pupil reads comes in the language the browser asks for, before the code and after.
TEST_F(AnswerServerTest, ABrowserAskingForGermanGetsThePupilsPagesInGerman) {
  open();
  Browser ada;
  ada.language = "de-DE,de;q=0.9,en;q=0.5";
  const httplib::Result form = get(ada, "/answer");
  ASSERT_TRUE(form);
  for (const std::string_view word : {"lang=\"de\"", "Der Code auf deinem Blatt", "Mein Blatt öffnen"}) {
    EXPECT_TRUE(holds(form->body, word)) << word;
  }
  const httplib::Result wrong = post(ada, "/answer", {{"csrf", field_value(form->body, "csrf")}, {"code", "K7QF3M"}});
  EXPECT_TRUE(holds(wrong->body, "Kein offenes Blatt hat diesen Code.")) << wrong->body;

  const httplib::Result sheet = enter(ada, sheets_[0].code);
  ASSERT_EQ(sheet->status, 200);
  for (const std::string_view word : {"Blatt " + std::to_string(sheets_[0].sheet_number) + " \xC2\xB7 Ada",
                                      std::string("aria-label=\"Antwort 1\""), std::string("Antworten abschicken")}) {
    EXPECT_TRUE(holds(sheet->body, word)) << word;
  }
  const httplib::Result marked =
      post(ada, "/answer/submit", {{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}});
  const std::string none_of = "Du hast 0 von " + std::to_string(problems_in_order(sheets_[0]).size()) + " richtig.";
  EXPECT_TRUE(holds(marked->body, none_of)) << marked->body;
  EXPECT_TRUE(holds(marked->body, "noch nicht richtig"));
  for (const std::string_view english : {"Send my", "You got", "not right", ">Sheet ", "Answer 1"}) {
    EXPECT_FALSE(holds(sheet->body + marked->body, english)) << english;
  }
}

// The teacher's pages of answers, and the sets' link to them, in the language the browser asks for.
TEST_F(AnswerServerTest, ABrowserAskingForFrenchGetsTheTeachersAnswersInFrench) {
  service_.add_class({"4B", {{"Ada", "1", false, ""}, {"Ben", "1", false, ""}}}, "2026-12-22 09:30:00", 0);
  Browser teacher;
  teacher.language = "fr";
  const httplib::Result closed = get(teacher, "/classes/4B/answers");
  ASSERT_TRUE(closed);
  for (const std::string_view word : {"Réponses de la classe 4B", "Ouvrir aux réponses", "Un deuxième essai",
                                      "Aucune de ces fiches n&#39;a encore été ouverte aux réponses."}) {
    EXPECT_TRUE(holds(closed->body, word)) << word;
  }
  open();
  const httplib::Result opened = get(teacher, "/classes/4B/answers");
  for (const std::string_view word : {"Ouvert aux réponses jusqu&#39;à ", "<code>/answer</code>", ">Résultat</th>",
                                      "data-label=\"Élève\"", "pas encore", ">Fermer</button>"}) {
    EXPECT_TRUE(holds(opened->body, word)) << word;
  }
  const httplib::Result sets = get(teacher, "/sets/" + std::to_string(ids_[0]) + "/answers");
  EXPECT_TRUE(holds(sets->body, "Réponses de la série ")) << sets->body;
  for (const std::string_view english : {"Open for answers", "Pupil", "not yet", ">Close<", "Back"}) {
    EXPECT_FALSE(holds(closed->body + opened->body, english)) << english;
  }
}

// Open until the end of the day reads as the day's end, and a share of right answers is rounded
// to the nearest percent: two of three is 67 %.
TEST_F(AnswerServerTest, TheEndOfTheDayIs2400AndSharesAreRoundedToTheNearest) {
  service_.add_class({"4B", {{"Ada", "1", false, ""}, {"Ben", "1", false, ""}}}, "2026-12-22 09:30:00", 0);
  AnswerOpeningRequest request{.class_name = "4B", .until = end_of_day(now())};
  ASSERT_TRUE(std::holds_alternative<AnswerOpening>(service_.answers->open(request, std::nullopt, now())));
  const std::vector<practice::Problem> problems = problems_in_order(sheets_[0]);
  ASSERT_GE(problems.size(), 3u);
  Browser ada;
  const httplib::Result sheet = enter(ada, sheets_[0].code);
  ASSERT_EQ(sheet->status, 200);
  httplib::Params answers{{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const bool right = i % 3 != 2;
    answers.emplace("a" + std::to_string(i + 1), right ? practice::decimal_text(problems[i].answer) : "");
    if (problems[i].remainder) answers.emplace("r" + std::to_string(i + 1), practice::decimal_text(*problems[i].remainder));
  }
  ASSERT_EQ(post(ada, "/answer/submit", answers)->status, 200);
  Browser teacher;
  const httplib::Result page = get(teacher, "/classes/4B/answers");
  EXPECT_TRUE(holds(page->body, "until 24:00")) << page->body;
  EXPECT_FALSE(holds(page->body, "00:00"));
  EXPECT_TRUE(holds(page->body, "1 of 1 (100 %)")) << page->body;
}

// How to write a decimal, on a sheet that has them: as the sheet writes them, and the page
// language's way too where that is the other mark.
TEST(PupilSheetPage, ADecimalSheetSaysHowToWriteADecimal) {
  struct Case {
    practice::Language page;
    practice::DecimalMark sheet;
    bool decimals;
    std::string_view hint;  // "" for none
  };
  const Case cases[] = {
      {practice::Language::de, practice::DecimalMark::comma, true, "Schreibe Kommazahlen so: 3,5<"},
      {practice::Language::de, practice::DecimalMark::point, true, "Schreibe Kommazahlen so: 3.5 oder 3,5"},
      {practice::Language::en, practice::DecimalMark::point, true, "Write a decimal like this: 3.5<"},
      {practice::Language::en, practice::DecimalMark::comma, true, "Write a decimal like this: 3,5 or 3.5"},
      {practice::Language::de, practice::DecimalMark::comma, false, ""},
  };
  for (const Case& row : cases) {
    const PageLanguageScope language(row.page);
    practice::Problem problem;
    problem.first = {row.decimals ? 125 : 1, row.decimals ? 2 : 0};
    problem.second = {3, 0};
    problem.answer = {row.decimals ? 425 : 4, row.decimals ? 2 : 0};
    PupilSheetView view;
    view.sheet.sheet_number = 7;
    view.sheet.decimal = row.sheet;
    view.sheet.sections.emplace_back().problems = {problem};
    const std::string page = pupil_sheet_page(view, "token");
    EXPECT_EQ(holds(page, "class=\"hint\""), !row.hint.empty()) << page;
    if (!row.hint.empty()) {
      EXPECT_TRUE(holds(page, row.hint)) << page;
    }
  }
}

TEST_F(AnswerServerTest, AWrongClosedOrNeverOpenedCodeSaysOneThing) {
  Browser pupil;
  const httplib::Result never = enter(pupil, sheets_[0].code);
  open();
  const httplib::Result wrong = enter(pupil, "K7QF3M");
  const httplib::Result nonsense = enter(pupil, "<b>'");
  service_.answers->close({.class_name = "4B"}, std::nullopt, now());
  const httplib::Result closed = enter(pupil, sheets_[1].code);
  for (const httplib::Result* result : {&never, &wrong, &nonsense, &closed}) {
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->status, 404);
    EXPECT_TRUE(holds((*result)->body, std::string(kNoOpenSheet)));
    EXPECT_FALSE(holds((*result)->body, "Ada") || holds((*result)->body, "Ben"));
    EXPECT_FALSE(holds((*result)->body, "<b>'"));
  }
}

TEST_F(AnswerServerTest, TheEleventhCodeInAMinuteIsRefusedEvenWhenRight) {
  open();
  Browser guesser;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(enter(guesser, "K7QF3M")->status, 404) << i;
  const httplib::Result eleventh = enter(guesser, sheets_[0].code);
  ASSERT_TRUE(eleventh);
  EXPECT_EQ(eleventh->status, 429);
  EXPECT_EQ(eleventh->get_header_value("Retry-After"), "60");
  EXPECT_FALSE(holds(eleventh->body, "Ada"));
}

TEST_F(AnswerServerTest, FormsWithoutTheirTokenAreRefusedAndKeepNothing) {
  open();
  Browser ada;
  EXPECT_EQ(post(ada, "/answer", {{"csrf", "forged"}, {"code", sheets_[0].code}})->status, 403);
  const httplib::Result sheet = enter(ada, sheets_[0].code);
  ASSERT_EQ(sheet->status, 200);
  EXPECT_EQ(post(ada, "/answer/submit", {{"csrf", "forged"}, {"attempt", "1"}, {"a1", "1"}})->status, 403);
  Browser stranger;  // no session: another pupil's device
  EXPECT_EQ(post(stranger, "/answer/submit", {{"csrf", field_value(sheet->body, "csrf")}, {"attempt", "1"}})->status,
            403);
  EXPECT_FALSE(journal().score_of(ids_[0]));
}

TEST_F(AnswerServerTest, APupilsSessionReachesNoTeachersPage) {
  service_.add_teacher("ms.khan", "correct horse battery");
  open();
  Browser ada;
  ASSERT_EQ(enter(ada, sheets_[0].code)->status, 200);
  for (const std::string& path : std::vector<std::string>{"/", "/sets", "/classes", "/classes/4B", "/classes/4B/answers",
                                 "/reprint/" + std::to_string(ids_[0]) + "/key"}) {
    const httplib::Result result = get(ada, path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, 303) << path;
    EXPECT_EQ(result->get_header_value("Location"), "/sign-in") << path;
  }
}

}  // namespace
}  // namespace sumforge
