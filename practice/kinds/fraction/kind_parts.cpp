#include "practice/kinds/fraction/kind_parts.h"

#include <algorithm>
#include <charconv>

namespace sumforge::practice::kinds {

std::string_view value(const KindSettings& settings, std::string_view name) {
  const auto found = settings.find(name);
  return found == settings.end() ? std::string_view{} : std::string_view(found->second);
}

namespace {

std::optional<std::int64_t> whole_of(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

}  // namespace

std::optional<WholeRange> read_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    const auto only = whole_of(text);
    if (!only) return std::nullopt;
    return WholeRange{*only, *only};
  }
  const auto low = whole_of(text.substr(0, dash));
  const auto high = whole_of(text.substr(dash + 1));
  if (!low || !high) return std::nullopt;
  return WholeRange{*low, *high};
}

std::optional<std::vector<std::int64_t>> read_list(std::string_view text) {
  std::vector<std::int64_t> numbers;
  while (true) {
    const std::size_t comma = text.find(',');
    const auto number = whole_of(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) return numbers;
    text.remove_prefix(comma + 1);
  }
}

std::string list_text(const std::vector<std::int64_t>& numbers) {
  std::string text;
  for (const std::int64_t number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
  return text;
}

std::optional<std::int64_t> read_whole(std::string_view text, std::int64_t least, std::int64_t most) {
  const auto number = whole_of(text);
  if (!number || *number < least || *number > most) return std::nullopt;
  return number;
}

std::optional<SettingFault> choice_fault(std::span<const Setting> settings, const KindSettings& given) {
  for (const Setting& setting : settings) {
    const std::string_view text = value(given, setting.name);
    if (!setting.choices.empty() && std::find(setting.choices.begin(), setting.choices.end(), text) == setting.choices.end()) {
      std::string choices;
      for (std::size_t i = 0; i < setting.choices.size(); ++i)
        choices += (i == 0 ? "" : i + 1 == setting.choices.size() ? " or " : ", ") + std::string(setting.choices[i]);
      return SettingFault{std::string(setting.name), "must be one of " + choices};
    }
    if (setting.type == SettingType::flag && text != "yes" && text != "no")
      return SettingFault{std::string(setting.name), "must be yes or no"};
  }
  return std::nullopt;
}

Problem kind_problem(std::string_view kind, const RationalProblem& problem) {
  Problem drawn;
  drawn.kind = std::string(kind);
  drawn.text = expression_text(problem.expression);
  drawn.answer_text = term_text(problem.answer);
  drawn.identity = drawn.text;
  return drawn;
}

std::vector<std::string> answer_faults(const Problem& problem, const Rational& worked, NumberForm form, int places) {
  const auto written = parse_written_number(problem.answer_text);
  if (!written) return {"the answer " + problem.answer_text + " is not a number"};
  if (written->value != worked)
    return {"the answer " + problem.answer_text + " is not " + problem.text + " = " + mixed_text(worked)};
  const bool has_bar = problem.answer_text.find('/') != std::string::npos;
  const bool has_whole = problem.answer_text.find(' ') != std::string::npos;
  bool right_form = true;
  switch (form) {
    case NumberForm::whole:
      right_form = !has_bar && !written->decimal;
      break;
    case NumberForm::fraction:
      right_form = written->simplest && (worked.whole() ? !has_bar : has_bar && !has_whole);
      break;
    case NumberForm::mixed:
      right_form = written->simplest && (worked.whole() ? !has_bar : has_bar && has_whole == (worked.numerator() > worked.denominator()));
      break;
    case NumberForm::decimal:
    case NumberForm::percent:
      right_form = !has_bar && decimal_text(worked, places).has_value();
      break;
  }
  if (!right_form) return {"the answer " + problem.answer_text + " is not in the key's form"};
  return {};
}

}  // namespace sumforge::practice::kinds
