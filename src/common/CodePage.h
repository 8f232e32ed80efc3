// Conversion between the 8-bit Windows-1252 text of publications and UTF-8,
// used at the borders (file-system paths, the terminal, Qt).
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::string Cp1252ToUtf8(std::string_view text);
// Characters that Windows-1252 cannot show become "?".
std::string Utf8ToCp1252(std::string_view text);
// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

} // namespace qv
