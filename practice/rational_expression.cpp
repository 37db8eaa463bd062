#include "practice/rational_expression.h"

namespace sumforge::practice {

Token number_token(WrittenTerm number) { return {Token::Type::number, number, Sign::plus}; }
Token sign_token(Sign sign) { return {Token::Type::sign, {}, sign}; }
Token open_token() { return {Token::Type::open, {}, Sign::plus}; }
Token close_token() { return {Token::Type::close, {}, Sign::plus}; }

std::string term_text(const WrittenTerm& term) {
  switch (term.form) {
    case NumberForm::whole:
    case NumberForm::fraction:
      return fraction_text(term.value);
    case NumberForm::mixed:
      return mixed_text(term.value);
    case NumberForm::decimal:
      return decimal_text(term.value, term.places).value_or(fraction_text(term.value));
    case NumberForm::percent:
      return decimal_text(term.value * Rational(100), term.places).value_or(fraction_text(term.value * Rational(100))) + "%";
  }
  return fraction_text(term.value);
}

std::string sign_text(Sign sign) {
  switch (sign) {
    case Sign::plus:
      return "+";
    case Sign::minus:
      return "\u2212";
    case Sign::times:
      return "\u00d7";
    case Sign::divided_by:
      return "\u00f7";
    case Sign::of:
      return "of";
  }
  return "+";
}

std::string expression_text(const Expression& expression) {
  std::string text;
  for (const Token& token : expression) {
    switch (token.type) {
      case Token::Type::number:
        text += term_text(token.number);
        break;
      case Token::Type::sign:
        text += " " + sign_text(token.sign) + " ";
        break;
      case Token::Type::open:
        text += "(";
        break;
      case Token::Type::close:
        text += ")";
        break;
    }
  }
  return text;
}

}  // namespace sumforge::practice
