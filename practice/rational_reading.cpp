#include "practice/rational_reading.h"

#include <cctype>
#include <stdexcept>

namespace sumforge::practice {
namespace {

struct Item {
  enum class Type { number, sign, open, close } type;
  ReadNumber number;
  std::string sign;
};

bool starts(std::string_view text, std::size_t at, std::string_view word) { return text.substr(at, word.size()) == word; }

std::optional<std::vector<Item>> items_of(std::string_view text) {
  std::vector<Item> items;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    if (text[at] == '(' || text[at] == ')') {
      items.push_back({text[at] == '(' ? Item::Type::open : Item::Type::close, {}, {}});
      ++at;
      continue;
    }
    bool sign = false;
    for (const std::string_view word : {"+", "\u2212", "\u00d7", "\u00f7", "of"})
      if (starts(text, at, word)) {
        items.push_back({Item::Type::sign, {}, std::string(word)});
        at += word.size();
        sign = true;
        break;
      }
    if (sign) continue;
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
    std::size_t end = at;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '/'))
      ++end;
    // A whole number, one space, then a fraction: a mixed number.
    std::size_t after = end + 1;
    while (after < text.size() && std::isdigit(static_cast<unsigned char>(text[after]))) ++after;
    const bool mixed = end < text.size() && text[end] == ' ' && after > end + 1 && after < text.size() && text[after] == '/' &&
                       text.substr(at, end - at).find_first_of("./") == std::string_view::npos;
    if (mixed)
      for (end = after + 1; end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));) ++end;
    std::string written(text.substr(at, end - at));
    const auto value = parse_written_number(written);
    if (!value) return std::nullopt;
    ReadNumber number{written, value->value, written.find('/') != std::string::npos, mixed, false};
    if (end < text.size() && text[end] == '%') {
      number.text += "%";
      number.value = number.value * Rational(1, 100);
      number.percent = true;
      ++end;
    }
    items.push_back({Item::Type::number, number, {}});
    at = end;
  }
  return items;
}

// Recursive descent: a sum of products of factors, a factor a number or a bracket.
class Reader {
 public:
  explicit Reader(const std::vector<Item>& items) : items_(items) {}

  std::optional<std::pair<Rational, std::string>> sum() {
    auto left = product();
    while (left && next_sign({"+", "\u2212"})) {
      const std::string sign = items_[at_++].sign;
      const auto right = product();
      if (!right) return std::nullopt;
      left = step(*left, sign, *right);
    }
    return left;
  }
  bool done() const { return at_ == items_.size(); }
  std::vector<Rational> steps;

 private:
  const std::vector<Item>& items_;
  std::size_t at_ = 0;

  bool next_sign(std::initializer_list<std::string_view> signs) const {
    if (at_ >= items_.size() || items_[at_].type != Item::Type::sign) return false;
    for (const std::string_view sign : signs)
      if (items_[at_].sign == sign) return true;
    return false;
  }

  std::optional<std::pair<Rational, std::string>> step(const std::pair<Rational, std::string>& left,
                                                       const std::string& sign,
                                                       const std::pair<Rational, std::string>& right) {
    Rational value;
    if (sign == "+") value = left.first + right.first;
    else if (sign == "\u2212") value = left.first - right.first;
    else if (sign == "\u00f7") {
      if (right.first == Rational(0)) return std::nullopt;
      value = left.first / right.first;
    } else value = left.first * right.first;
    steps.push_back(value);
    return std::pair{value, "(" + left.second + " " + sign + " " + right.second + ")"};
  }

  std::optional<std::pair<Rational, std::string>> product() {
    auto left = factor();
    while (left && next_sign({"\u00d7", "\u00f7", "of"})) {
      const std::string sign = items_[at_++].sign;
      const auto right = factor();
      if (!right) return std::nullopt;
      left = step(*left, sign, *right);
    }
    return left;
  }

  std::optional<std::pair<Rational, std::string>> factor() {
    if (at_ >= items_.size()) return std::nullopt;
    const Item& item = items_[at_++];
    if (item.type == Item::Type::number) return std::pair{item.number.value, item.number.text};
    if (item.type != Item::Type::open) return std::nullopt;
    auto inside = sum();
    if (!inside || at_ >= items_.size() || items_[at_++].type != Item::Type::close) return std::nullopt;
    return inside;
  }
};

}  // namespace

std::optional<ReadProblem> read_problem(std::string_view text) {
  try {
    const auto items = items_of(text);
    if (!items) return std::nullopt;
    Reader reader(*items);
    const auto worked = reader.sum();
    if (!worked || !reader.done()) return std::nullopt;
    ReadProblem problem;
    std::vector<int> opened;
    for (const Item& item : *items) {
      const int next = static_cast<int>(problem.numbers.size());
      if (item.type == Item::Type::number) problem.numbers.push_back(item.number);
      if (item.type == Item::Type::sign) problem.signs.push_back(item.sign);
      if (item.type == Item::Type::open) opened.push_back(next);
      if (item.type == Item::Type::close) {
        problem.brackets.push_back({opened.back(), next - 1});
        opened.pop_back();
      }
    }
    problem.tree = worked->second;
    problem.steps = reader.steps;
    problem.answer = worked->first;
    return problem;
  } catch (const std::overflow_error&) {
    return std::nullopt;
  }
}

}  // namespace sumforge::practice
