// Text helpers shared by every layer. Publication text is 8-bit Windows-1252
// (unless a font's character set says otherwise), so case mapping is done per
// byte with the Windows-1252 tables and never through the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Windows-1252 upper and lower case of one byte.
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// The case-insensitive equality used for embedded file names, keys, page
// names and the fixed words of the language.
bool SameTextLocale(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, compared as SameTextLocale does.
bool StartsWithTextLocale(std::string_view text, std::string_view prefix);

// The same comparisons over ASCII letters alone, for protocol words (HTTP
// schemes and header names, RTF control words, file-name extensions matched
// against a table): those are ASCII by definition and come from files and
// servers, not from publication text, so they must not follow the code
// page's case tables; a byte beyond ASCII matches only itself.
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);

// Hash and equality that ignore Windows-1252 case, for unordered containers
// keyed by names; both accept string views, so a lookup allocates nothing.
struct TAnsiCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
};
struct TAnsiCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameTextLocale(a, b); }
};

// Reads a 32-bit integer as Windows programs do: leading spaces, a sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X" or "0x".
// With `wrap32` any value that fits 32 bits is taken (colour values such as
// 4294967295 give -1); without it the value must fit a signed 32-bit integer.
bool ParseInt32(std::string_view text, int32_t& value, bool wrap32 = false);

// Removes what Windows programs trim: spaces and control characters.
std::string_view Trim(std::string_view text);
std::string_view TrimRight(std::string_view text);

// Every field of `text` between the separators, empty ones too; an empty
// text is one empty field.
std::vector<std::string> SplitFields(std::string_view text, char separator = '|');

// Field `n` (1-based) of `text` split at "|"; empty when there are fewer fields.
std::string GetField(std::string_view text, int n);

// Replaces every occurrence of `from` (which must not be empty) by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Dialog and error texts use "|" as their line break; this gives CR LF instead.
std::string BarsToLineBreaks(std::string_view text);

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

} // namespace qv
