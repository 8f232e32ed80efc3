// Number texts as scripts write them.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Keeps "-", the digits and the decimal separator, turns every other "," or
// "." into the separator and drops the rest, then reads a number; 0 when
// that still is no number.
long double LenientNumber(std::string_view text, char decimalSeparator);

// "True", "T", "Yes", "Checked", "OK", "1" and their false partners, any case.
bool IsTrueWord(std::string_view text);
bool IsFalseWord(std::string_view text);

} // namespace qv
