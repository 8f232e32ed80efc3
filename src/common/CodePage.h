// Conversion between the 8-bit Windows-1252 text of publications and UTF-8,
// used at the borders (file-system paths, the terminal, Qt).
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::string Cp1252ToUtf8(std::string_view text);
// Characters that Windows-1252 cannot show become "?".
std::string Utf8ToCp1252(std::string_view text);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The Windows code page of a font character set number (0 ANSI and 1
// default give 1252; 2 symbol gives kSymbolCodePage; 204 Cyrillic 1251,
// 238 Central European 1250, 161 Greek 1253 and so on). Unknown sets read
// as 1252.
constexpr int kSymbolCodePage = 42;
int CharsetCodePage(int charset);

// Conversion in a given code page (874, 932, 936, 949, 950, 1250 to 1258,
// kSymbolCodePage; anything else is treated as 1252). Bytes the code page
// does not define become U+FFFD; characters it cannot show become "?".
std::string AnsiToUtf8(std::string_view text, int codePage);
std::string Utf8ToAnsi(std::string_view text, int codePage);

// Symbol fonts: the conversion above gives the upper half of the symbol set
// as the private-use addresses symbol fonts are reached by (0xF0A0 to
// 0xF0FF). SymbolUpperHalf gives the sign such an address stands for, so any
// font can show it (0 for none); SymbolAddress goes back.
char16_t SymbolUpperHalf(char16_t address);
char16_t SymbolAddress(char16_t sign);

} // namespace qv
