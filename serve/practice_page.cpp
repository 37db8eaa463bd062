#include "serve/practice_page.h"

#include <algorithm>
#include <array>

#include "catalogue/catalogue.h"
#include "catalogue/section_kinds.h"
#include "practice/kinds/kinds.h"
#include "practice/sheet_words.h"
#include "service/set_size.h"

namespace sumforge {
namespace {

// The value is what the browser sends and what is compared with the form's value; the label is
// only read by people. A value changed here must also change where the form is read.
struct Choice {
  std::string_view value;
  std::string_view label;
};

constexpr std::array<Choice, 2> kSizes = {{{"normal", "Normal"}, {"large", "Large print"}}};
constexpr std::array<Choice, 2> kPapers = {{{"letter", "Letter"}, {"a4", "A4"}}};
constexpr std::array<Choice, 2> kLayouts = {{{"vertical", "In columns"}, {"horizontal", "On one line"}}};
constexpr std::array<Choice, 5> kRegroupings = {{{"any", "Any"},
                                                 {"none", "None"},
                                                 {"some", "Some: one column or more"},
                                                 {"all", "All: every column that can"},
                                                 {"across-zeros", "Across zeros (subtraction)"}}};
constexpr std::array<Choice, 3> kCarryings = {{{"any", "Any"}, {"yes", "Carrying"}, {"no", "No carrying"}}};
constexpr std::array<Choice, 3> kScaffoldChoices = {
    {{"never", "Never"}, {"when-regrouping", "Where the problem carries or borrows"}, {"always", "Always"}}};
constexpr std::array<Choice, 2> kRemainders = {{{"no", "Exact quotients"}, {"yes", "With remainders"}}};
constexpr std::array<Choice, 2> kKinds = {
    {{"arithmetic", "Sections of problems"}, {"drill", "A fact drill: times tables or number bonds"}}};
constexpr std::array<Choice, 2> kPools = {{{"times", "Times tables"}, {"bonds", "Number bonds"}}};
constexpr std::array<Choice, 2> kBondForms = {{{"missing", "3 + ___ = 10"}, {"subtract", "10 \u2212 3 = ___"}}};
constexpr std::array<Choice, 2> kDrillOrders = {
    {{"once", "Each fact once at most"}, {"cycle", "Every fact, then round again"}}};
constexpr std::array<Choice, 5> kDrillSizes = {{{"20", "20"}, {"25", "25"}, {"30", "30"}, {"60", "60"}, {"100", "100"}}};
static_assert(std::size(practice::kDrillSizes) == kDrillSizes.size());
// Each language by its own name, as a teacher who writes it looks for it.
constexpr std::array<Choice, 5> kLanguages = {
    {{"en", "English"}, {"de", "Deutsch"}, {"fr", "Fran\u00e7ais"}, {"es", "Espa\u00f1ol"}, {"nl", "Nederlands"}}};
constexpr std::array<Choice, 2> kDecimalMarks = {{{"point", "3.75"}, {"comma", "3,75"}}};

// Every label, hint and choice is shown in the page's language (page_word), as the catalogues have it.
// A field's parts that depend on whether it is the one refused.
struct FieldState {
  // Both members refer to what the caller owns: the id's characters and the refusal must outlive
  // the FieldState.
  std::string_view id;
  const std::optional<Refusal>& refusal;

  bool refused() const { return refusal && refusal->field == id; }
  std::string described(bool hint) const {
    std::string ids = hint ? std::string(id) + "-hint" : "";
    if (refused()) ids += (ids.empty() ? "" : " ") + std::string(id) + "-refusal";
    return ids.empty() ? "" : html_attribute("aria-describedby", ids);
  }
  std::string invalid() const { return refused() ? " aria-invalid=\"true\" autofocus" : ""; }
  std::string notes(std::string_view hint) const {
    std::string html;
    if (!hint.empty()) {
      html +=
          "<p class=\"hint\"" + html_attribute("id", std::string(id) + "-hint") + ">" + html_word(hint) + "</p>\n";
    }
    if (refused()) {
      html += "<p class=\"refusal\"" + html_attribute("id", std::string(id) + "-refusal") + ">" +
              html_escape(refusal->message) + "</p>\n";
    }
    return html;
  }
};

std::string text_field(const FieldState& field, std::string_view label, const std::string& value, std::string_view hint,
                       bool wide = false) {
  return "<div class=\"field" + std::string(wide ? " wide" : "") + "\">\n<label" + html_attribute("for", field.id) +
         ">" + html_word(label) + "</label>\n<input type=\"text\" autocomplete=\"off\"" +
         html_attribute("id", field.id) + html_attribute("name", field.id) + html_attribute("value", value) +
         field.described(!hint.empty()) + field.invalid() + ">\n" + field.notes(hint) + "</div>\n";
}

std::string number_field(const FieldState& field, std::string_view label, const std::string& value, int low, int high,
                         std::string_view hint) {
  return "<div class=\"field\">\n<label" + html_attribute("for", field.id) + ">" + html_word(label) +
         "</label>\n<input type=\"number\" inputmode=\"numeric\" required" + html_attribute("id", field.id) +
         html_attribute("name", field.id) + html_attribute("value", value) +
         html_attribute("min", std::to_string(low)) + html_attribute("max", std::to_string(high)) +
         field.described(!hint.empty()) + field.invalid() + ">\n" + field.notes(hint) + "</div>\n";
}

template <std::size_t N>
std::string radio_field(const FieldState& field, std::string_view label, const std::string& value,
                        const std::array<Choice, N>& choices, std::string_view hint = {}) {
  std::string html = "<fieldset class=\"field\"" + html_attribute("id", field.id) + field.described(!hint.empty()) +
                     ">\n<legend>" + html_word(label) + "</legend>\n<div class=\"choices\">\n";
  for (const Choice& choice : choices) {
    html += "<label><input type=\"radio\"" + html_attribute("name", field.id) + html_attribute("value", choice.value);
    if (choice.value == value) html += " checked";
    if (&choice == &choices.front()) html += field.invalid();
    html += "> " + html_word(choice.label) + "</label>\n";
  }
  return html + "</div>\n" + field.notes(hint) + "</fieldset>\n";
}

template <typename Choices>
std::string select_field(const FieldState& field, std::string_view label, const std::string& value,
                         const Choices& choices, std::string_view hint) {
  std::string html = "<div class=\"field\">\n<label" + html_attribute("for", field.id) + ">" + html_word(label) +
                     "</label>\n<select" + html_attribute("id", field.id) + html_attribute("name", field.id) +
                     field.described(true) + field.invalid() + ">\n";
  for (const Choice& choice : choices) {
    html += "<option" + html_attribute("value", choice.value) + (choice.value == value ? " selected" : "") + ">" +
            html_word(choice.label) + "</option>\n";
  }
  return html + "</select>\n" + field.notes(hint) + "</div>\n";
}

std::string tick(std::string_view name, std::string_view label, bool ticked, std::string_view invalid = {}) {
  return "<label class=\"tick\"><input type=\"checkbox\"" + html_attribute("name", name) + " value=\"yes\"" +
         (ticked ? " checked" : "") + std::string(invalid) + "> " + html_word(label) + "</label>\n";
}

// The choice of a section's kind of problems: the four operations, or one of the problem kinds.
std::string section_kind_field(const PracticeSectionValues& section, int number, const std::optional<Refusal>& refusal) {
  std::vector<Choice> kinds;
  for (const catalogue::SectionKind& kind : catalogue::section_kinds()) kinds.push_back({kind.name, kind.label});
  const std::string id = section_field(number, "kind");
  return select_field(FieldState{id, refusal}, "Problems", section.kind, kinds,
                      "after a change, Show the preview: the section then shows that kind's fields");
}

// A section of a problem kind: a field for each of its settings, made from the setting, then the
// problems, the instruction, the layout and the answer's digit boxes.
std::string kind_section_fields(const PracticeSectionValues& section, int number, const practice::ProblemKind& kind,
                                const std::optional<Refusal>& refusal) {
  std::string html;
  std::string ticks;
  for (const practice::Setting& setting : kind.settings()) {
    const std::string id = section_field(number, setting.name);
    const FieldState state{id, refusal};
    const auto given = section.settings.find(setting.name);
    const std::string value = given == section.settings.end() ? std::string(setting.fallback) : given->second;
    switch (setting.type) {
      case practice::SettingType::choice: {
        std::vector<Choice> choices;
        for (const std::string_view choice : setting.choices) choices.push_back({choice, choice});
        html += select_field(state, setting.label, value, choices, setting.help);
        break;
      }
      case practice::SettingType::flag:
        ticks += tick(id, setting.label, value == "yes", state.invalid());
        break;
      case practice::SettingType::whole:
      case practice::SettingType::operand:
      case practice::SettingType::text:
        html += text_field(state, setting.label, value, setting.help);
        break;
    }
  }
  std::string id;
  auto state = [&](std::string_view key) {
    id = section_field(number, key);
    return FieldState{id, refusal};
  };
  html += number_field(state("problems"), "Problems", section.problems, 1, practice::kMostProblems,
                       "1 to " + std::to_string(practice::kMostProblems) + ", none of them twice");
  html += text_field(state("instruction"), "Instruction", section.instruction,
                     "one line above the problems, such as \"Write the missing number.\"; may be empty", true);
  html += radio_field(state("layout"), "Layout", section.layout, kLayouts);
  html += select_field(state("boxes"), "Digit boxes", section.boxes, kScaffoldChoices,
                       "a box for each digit of the answer, in the place of the one box");
  if (!ticks.empty()) html += "<div class=\"field wide choices\">\n" + ticks + "</div>\n";
  return html;
}

std::string section_fields(const PracticeSectionValues& section, int number, int sections,
                           const std::optional<Refusal>& refusal) {
  auto state = [&](std::string_view key, std::string& id) {
    id = section_field(number, key);
    return FieldState{id, refusal};
  };
  std::string id;
  const std::string name = "Section " + std::to_string(number);
  std::string html = "<fieldset class=\"section\"" + html_attribute("id", section_field(number, "section")) +
                     ">\n<legend>" + name + "</legend>\n<div class=\"fields\">\n";
  html += section_kind_field(section, number, refusal);
  html += "<input type=\"hidden\"" + html_attribute("name", section_field(number, "shown")) +
          html_attribute("value", section.kind) + ">\n";
  const practice::ProblemKind* kind = practice::problem_kind_named(section.kind);
  if (kind) {
    html += kind_section_fields(section, number, *kind, refusal) + "</div>\n";
  } else {
    const FieldState operations = state("operations", id);
    html += "<fieldset class=\"field wide\"" + html_attribute("id", id) + operations.described(true) +
            ">\n<legend>" + html_word("Operations") + "</legend>\n<div class=\"choices\">\n";
    for (Operation operation : kOperations) {
      const std::string_view op = operation_name(operation);
      html += tick(section_field(number, op), catalogue::operation_label(operation),
                   std::ranges::find(section.operations, op) != section.operations.end(),
                   operation == kOperations[0] ? operations.invalid() : "");
    }
    html += "</div>\n" + operations.notes("one, or several for a mix, drawn in turn") + "</fieldset>\n";
    html += text_field(state("first", id), "First number", section.first,
                       "digits (3), or a range (100-999); the dividend in a division");
    html += text_field(state("second", id), "Second number", section.second,
                       "digits (2), or a range; the divisor in a division (6-8: the 6, 7 and 8 times tables)");
    html += number_field(state("places", id), "Decimal places", section.places, 0, practice::kMostPlaces,
                         "0 to " + std::to_string(practice::kMostPlaces) + ": 2 makes 1.50-9.75 a range of hundredths");
    html += number_field(state("problems", id), "Problems", section.problems, 1, practice::kMostProblems,
                         "1 to " + std::to_string(practice::kMostProblems) + ", none of them twice");
    html += text_field(state("instruction", id), "Instruction", section.instruction,
                       "one line above the problems, such as \"Add. Carry where you need to.\"; may be empty", true);
    html += radio_field(state("layout", id), "Layout", section.layout, kLayouts);
    html += select_field(state("regroup", id), "Regrouping", section.regroup, kRegroupings,
                         "addition and subtraction: carrying and borrowing, counted column by column");
    html += select_field(state("carry", id), "Carrying", section.carry, kCarryings, "multiplication");
    html += radio_field(state("remainders", id), "Division", section.remainders, kRemainders);
    html += select_field(state("boxes", id), "Digit boxes", section.boxes, kScaffoldChoices,
                         "a box for each digit of the answer and of its working");
    html += select_field(state("carry_boxes", id), "Carry boxes", section.carry_boxes, kScaffoldChoices,
                         "vertical problems: boxes over the columns for carries, marks for borrows");
    html += select_field(state("place_value", id), "Place-value headers", section.place_value, kScaffoldChoices,
                         "vertical problems: Th H T O over the columns");
    html +=
        "<div class=\"field wide choices\">\n" +
        tick(section_field(number, "grid"), "Squared paper under long multiplication and long division", section.grid) +
        tick(section_field(number, "trivial"), "Allow \u00d70, \u00d71, +0 and equal numbers", section.trivial) +
        "</div>\n</div>\n";
  }
  if (sections > 1) {
    html += "<button type=\"submit\" class=\"small\" name=\"action\"" +
            html_attribute("value", "remove-" + std::to_string(number)) + ">Remove section " + std::to_string(number) +
            "</button>\n";
  }
  return html + "</fieldset>\n";
}

std::string drill_fields(const PracticeDrillValues& drill, const std::optional<Refusal>& refusal) {
  std::string html = "<fieldset class=\"section\" id=\"drill\">\n<legend>The drill</legend>\n<div class=\"fields\">\n";
  html += radio_field({"drill_pool", refusal}, "Facts", drill.pool, kPools);
  html += text_field({"drill_tables", refusal}, "Tables, or the bonds' totals", drill.tables,
                     "times: 2-12, or 2, 5, 10; bonds: the totals, such as 10, or 10, 20");
  html += text_field({"drill_facts", refusal}, "Facts from", drill.facts,
                     "the other factor, or the bond's part shown: a range such as 0-10");
  html += radio_field({"drill_form", refusal}, "Bonds written as", drill.form, kBondForms, "number bonds only");
  html += radio_field({"drill_order", refusal}, "Order", drill.order, kDrillOrders);
  html += select_field({"drill_problems", refusal}, "Facts on the sheet", drill.problems, kDrillSizes,
                       "in a grid on one page, with Time and Correct to fill in");
  html += text_field({"drill_quotas", refusal}, "At least so many of a table", drill.quotas,
                     "may be empty; 7=3, 12=2: three facts of the 7 table, two of the 12 (each fact once at most)");
  html += text_field({"drill_instruction", refusal}, "Instruction", drill.instruction,
                     "one line above the facts, such as \"Work down the columns.\"; may be empty", true);
  return html + "</div>\n</fieldset>\n";
}

std::string sheet_fields(const PracticeFormValues& values, const std::optional<Refusal>& refusal,
                         practice::Language language) {
  const auto word = [language](std::string_view english) { return practice::sheet_word(language, english); };
  std::string html = "<fieldset class=\"section\">\n<legend>" + html_escape(word("The sheet")) +
                     "</legend>\n<div class=\"fields\">\n";
  html += radio_field({"kind", refusal}, "Kind of sheet", values.kind, kKinds,
                      "after a change, Show the preview: the form then shows that kind's fields");
  html += text_field({"title", refusal}, "Title", values.title,
                     "printed at the top, such as \"Mixed review\"; may be empty", true);
  html += radio_field({"size", refusal}, "Print size", values.size, kSizes,
                      "large: 18 points and more, fewer problems a page");
  html += number_field({"copies", refusal}, "Sheets (one for each pupil, all different)", values.copies, kCopies.low,
                       kMaxCopiesOnTheWeb,
                       "1 to " + std::to_string(kMaxCopiesOnTheWeb) + "; a set made here has " + page_bound_text());
  html += text_field({"owner", refusal}, "Heading", values.owner, "printed on every sheet; may be empty", true);
  html += radio_field({"paper", refusal}, "Paper", values.paper, kPapers);
  html += radio_field({"language", refusal}, word("Language of the sheet"), values.language, kLanguages,
                      word("the words on the sheets and keys: Name, Class, Date, the instructions"));
  html += radio_field({"decimal", refusal}, word("Decimal mark"), values.decimal, kDecimalMarks);
  html += "<div class=\"field choices\">\n" +
          tick("compact_keys", "One compact answer key for the class set", values.compact_keys) +
          tick("worked_keys", "Answer keys that show the working", values.worked_keys) + "</div>\n";
  return html + "</div>\n</fieldset>\n";
}

std::string presets_list(const std::vector<PresetLink>& presets) {
  std::string html = "<section aria-labelledby=\"presets\">\n<h2 id=\"presets\">Presets</h2>\n";
  if (presets.empty()) return html + "<p>None here.</p>\n</section>\n";
  html += "<p>A preset fills the form; change what you like, then make it.</p>\n";
  std::vector<practice::Curriculum> curricula;
  for (const PresetLink& preset : presets) {
    if (std::ranges::find(curricula, preset.curriculum) == curricula.end()) curricula.push_back(preset.curriculum);
  }
  auto group_id = [](practice::Curriculum curriculum) {
    return "presets-" + std::string(practice::curriculum_name(curriculum));
  };
  if (curricula.size() > 1) {
    html += "<p class=\"curriculum-filter\">Show: <a href=\"#presets\">all</a>";
    for (practice::Curriculum curriculum : curricula) {
      html += " \u00b7 <a" + html_attribute("href", "#" + group_id(curriculum)) + ">" +
              html_escape(practice::curriculum_heading(curriculum)) + "</a>";
    }
    html += "</p>\n";
  }
  html += "<div class=\"curricula\">\n";
  for (practice::Curriculum curriculum : curricula) {
    const std::string id = group_id(curriculum);
    html += "<section" + html_attribute("id", id) + html_attribute("aria-labelledby", id + "-heading") + ">\n<h3" +
            html_attribute("id", id + "-heading") + ">" + html_escape(practice::curriculum_heading(curriculum)) +
            "</h3>\n";
    std::string grade;
    for (const PresetLink& preset : presets) {
      if (preset.curriculum != curriculum) continue;
      if (grade.empty() || preset.grade != grade) {
        if (!grade.empty()) html += "</ul>\n";
        grade = preset.grade;
        html += "<h4>" + html_escape(grade) + "</h4>\n<ul class=\"presets\">\n";
      }
      html += "<li><a" + html_attribute("href", preset.href) + ">" + html_escape(preset.title) + "</a>";
      if (preset.own) html += " (yours)";
      if (!preset.objective.empty()) html += " <span class=\"hint\">" + html_escape(preset.objective) + "</span>";
      html += "</li>\n";
    }
    html += "</ul>\n</section>\n";
  }
  return html + "</div>\n</section>\n";
}

}  // namespace

PresetLink preset_link(const ListedPreset& listed) {
  const practice::Preset& preset = listed.preset;
  // A preset's name is letters, digits, '-' and '_' (practice::preset_name_problem): as it is in a query.
  return {"/practice?preset=" + preset.name, preset.description.title.empty() ? preset.name : preset.description.title,
          preset.curriculum, practice::grade_text(preset.curriculum, preset.grade), preset.objective, listed.own};
}

std::string practice_page(const PracticeView& view, const SignedInOrNot& signed_in) {
  const std::optional<Refusal>& refusal = view.refusal;
  const auto word = [&view](std::string_view english) { return practice::sheet_word(view.language, english); };
  std::string body =
      "<h1>" + html_escape(word("Practice sheets")) + "</h1>\n<p>" +
      html_escape(word("Sheets of one or more sections, each with its numbers, its rules and its layout; every rule "
                       "holds for every problem, and no problem comes twice on a sheet.")) +
      "</p>\n";
  if (refusal) {
    const bool drill = view.values.kind == practice::sheet_kind_name(practice::SheetKind::drill);
    const std::string anchor = !refusal->field.empty() ? refusal->field : drill ? "drill" : "sections";
    body += "<p class=\"refusal\" role=\"alert\">" + std::string(view.asked_to_make ? "Not made" : "No preview") +
            ": <a" + html_attribute("href", "#" + anchor) + ">" + html_escape(refusal->message) + "</a></p>\n";
  }
  body += "<form class=\"practice\" method=\"post\" action=\"/practice\" accept-charset=\"utf-8\">\n" +
          csrf_input(signed_in) + "<div class=\"preview\">\n";
  if (!view.preview.empty()) {
    body += "<img" + html_attribute("src", view.preview) + " alt=\"The first page of sheet 1, as it will print\">\n";
  } else {
    body += "<p class=\"hint\">" + html_escape(view.no_preview) + "</p>\n";
  }
  // First in the form, so that Enter in a field shows the preview rather than removing a section.
  body += "<button type=\"submit\" class=\"small\" name=\"action\" value=\"preview\">" +
          html_escape(word("Show the preview")) + "</button>\n</div>\n";
  if (!view.values.first_seed.empty()) {
    body += "<input type=\"hidden\" name=\"first_seed\"" + html_attribute("value", view.values.first_seed) + ">\n";
  }
  body += sheet_fields(view.values, refusal, view.language);
  const int sections = static_cast<int>(view.values.sections.size());
  const bool drill = view.values.kind == practice::sheet_kind_name(practice::SheetKind::drill);
  if (drill) {
    body += drill_fields(view.values.drill, refusal);
  } else {
    body += "<div id=\"sections\">\n";
    for (int number = 1; number <= sections; ++number) {
      body += section_fields(view.values.sections[static_cast<std::size_t>(number) - 1], number, sections, refusal);
    }
    body += "</div>\n";
  }
  if (!drill && sections < practice::kMostSections) {
    body += "<p><button type=\"submit\" class=\"small\" name=\"action\" value=\"add-section\">" +
            html_escape(word("Add a section")) + "</button></p>\n";
  }
  body += "<button type=\"submit\" name=\"action\" value=\"make\">" + html_escape(word("Make")) +
          "</button>\n</form>\n" +
          presets_list(view.presets) +
          "<p><a href=\"/\">The worksheets of the suite</a> \u00b7 <a href=\"/sets\">All your sets</a></p>\n" +
          signed_in_line(signed_in);
  const std::string title = page_title("Practice sheets");
  return html_page(refusal && view.asked_to_make ? "Not made - " + title : title, body);
}

}  // namespace sumforge
