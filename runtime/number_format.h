// Number texts as the screen and printer show them.
#pragma once

#include <string>
#include <string_view>

namespace sumforge {

// A blank (or "-") followed by the decimal digits: " 12", "-3", " 1.5". Whole values print
// without a point; others with the fewest digits that give the value back.
std::string number_text(double value);

// Lays `value` out by a numeric pattern: "#" is a digit position, "." the point, and a "," left
// of the point groups the integer part in threes and is one more position. The text is exactly as
// long as the pattern: digits right-aligned after blanks, rounded to the pattern's decimals
// (halves away from zero), a 0 before the point below 1, "-" taking a position when negative.
// A value too wide for its pattern is printed whole behind a "%" sign rather than cut; so are
// values that are not finite ("%nan", "%inf", "%-inf").
std::string format_number(std::string_view pattern, double value);

// The numeric value of a text read as a decimal number, as a key's text is read: leading blanks
// skipped, then the longest decimal number at the start; 0 when there is none.
double text_value(std::string_view text);

}  // namespace sumforge
