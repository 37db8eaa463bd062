#include "printout/fraction_figure.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge {
namespace {

// One thing on the line as the text writes it: "(", "3/4", "2 1/3", "25%", "0.5", "×", "of".
struct Piece {
  std::string whole;        // a whole number, a decimal, a percent or a sign; a mixed number's whole part
  std::string numerator;    // a fraction's: empty for none
  std::string denominator;
  bool sign = false;
};

bool is_fraction(std::string_view word) {
  const std::size_t bar = word.find('/');
  return bar != std::string_view::npos && bar > 0 && bar + 1 < word.size();
}

bool is_sign(std::string_view word) {
  return word == "+" || word == "\u2212" || word == "\u00d7" || word == "\u00f7" || word == "of" || word == "=";
}

// The text's words, brackets apart, a whole number and the fraction after it joined as a mixed number.
std::vector<Piece> pieces_of(std::string_view text, std::string_view decimal_mark, std::string_view of) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    if (text[at] == '(' || text[at] == ')') {
      words.emplace_back(1, text[at++]);
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" ()", at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (is_fraction(word)) {
      const std::size_t bar = word.find('/');
      Piece fraction{.whole = {}, .numerator = word.substr(0, bar), .denominator = word.substr(bar + 1)};
      // A whole number just before a fraction is its whole part.
      if (!pieces.empty() && !pieces.back().sign && pieces.back().numerator.empty() && !pieces.back().whole.empty() &&
          std::all_of(pieces.back().whole.begin(), pieces.back().whole.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        fraction.whole = pieces.back().whole;
        pieces.pop_back();
      }
      pieces.push_back(fraction);
      continue;
    }
    std::string shown = word == "of" ? std::string(of) : word;
    if (const std::size_t point = shown.find('.'); point != std::string::npos) shown.replace(point, 1, decimal_mark);
    pieces.push_back(Piece{.whole = shown, .numerator = {}, .denominator = {}, .sign = is_sign(word) || word == "(" || word == ")"});
  }
  return pieces;
}

struct LineMetrics {
  double axis = 0;              // the bars' height, the middle of a digit on the line
  double baseline = 0;          // of the whole numbers and signs
  double numerator_baseline = 0;
  double denominator_baseline = 0;
};

// Sets out the pieces from x, returning where they end.
double set_pieces(Figure& figure, const std::vector<Piece>& pieces, double x, const LineMetrics& line,
                  const CellSizes& sizes, const TypeMeasure& measure, Face face, Ink ink) {
  const auto width = [&](const std::string& text) { return measure.width(text, face, sizes.size); };
  const auto text_at = [&](const std::string& text, double left, double baseline, Align align) {
    figure.lines.push_back(TextLine{.text = text, .x = left, .baseline = baseline, .align = align, .face = face,
                                    .size = sizes.size, .ink = ink});
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (piece.sign && piece.whole != "(" && piece.whole != ")") {
      x += sizes.gap;
      const double cell = std::max(sizes.sign, width(piece.whole));
      text_at(piece.whole, x + cell / 2, line.baseline, Align::centre);
      x += cell + sizes.gap;
      continue;
    }
    if (!piece.whole.empty()) {
      text_at(piece.whole, x, line.baseline, Align::left);
      x += width(piece.whole);
      if (!piece.numerator.empty()) x += sizes.digit * 0.25;  // the whole part stands a little apart
    }
    if (piece.numerator.empty()) continue;
    const double bar = std::max(width(piece.numerator), width(piece.denominator)) + sizes.digit * 0.4;
    figure.rules.push_back(Rule{.x0 = x, .y0 = line.axis, .x1 = x + bar, .y1 = line.axis, .width = sizes.rule, .ink = ink});
    text_at(piece.numerator, x + bar / 2, line.numerator_baseline, Align::centre);
    text_at(piece.denominator, x + bar / 2, line.denominator_baseline, Align::centre);
    x += bar;
  }
  return x;
}

}  // namespace

Figure fraction_line_figure(const practice::Problem& problem, const CellSizes& sizes, const TypeMeasure& measure,
                            std::string_view of, bool answer) {
  Figure figure;
  // Room for a stacked fraction: a numerator and a denominator, each a row, either side of the bar.
  figure.height = sizes.row * 2.2;
  LineMetrics line;
  line.axis = figure.height / 2;
  line.baseline = line.axis + sizes.digit_height / 2;
  line.numerator_baseline = line.axis - sizes.row * 0.2;
  line.denominator_baseline = line.axis + sizes.row * 0.2 + sizes.digit_height;
  figure.first_baseline = line.baseline;

  const std::string_view mark = sizes.marks.decimal;
  double x = set_pieces(figure, pieces_of(problem.text, mark, of), 0, line, sizes, measure, Face::digits, Ink::print);
  x = set_pieces(figure, pieces_of("=", mark, of), x, line, sizes, measure, Face::digits, Ink::print) + sizes.gap;

  // The answer's box, as wide as the answer with room to spare, as tall as a stacked fraction.
  const std::vector<Piece> answer_pieces = pieces_of(problem.answer_text, mark, of);
  Figure measured;
  const double answer_width = set_pieces(measured, answer_pieces, 0, line, sizes, measure, Face::digits_bold, Ink::answer);
  const double inset = sizes.digit * 0.5;
  const double box = std::max(answer_width + 2 * inset, 4 * sizes.digit);
  const double top = line.axis - sizes.row * 0.95, bottom = line.axis + sizes.row * 0.95;
  for (const auto& [x0, y0, x1, y1] : {std::array{x, top, x + box, top}, std::array{x + box, top, x + box, bottom},
                                       std::array{x + box, bottom, x, bottom}, std::array{x, bottom, x, top}})
    figure.rules.push_back(Rule{.x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1, .width = sizes.rule * 0.7, .ink = Ink::print});
  if (answer) set_pieces(figure, answer_pieces, x + (box - answer_width) / 2, line, sizes, measure, Face::digits_bold, Ink::answer);
  figure.width = x + box;
  return figure;
}

}  // namespace sumforge
