// The commands that measure, cut, search and split texts.
#pragma once

#include <string_view>

namespace qv {

class TActionEngine;

// Registers StrLen, StrUpper, StrLower, SubStr, StrDel, StrIns, SearchStr,
// StrReplace and StrParse.
void RegisterTextCommands(TActionEngine& engine);

// Whether `options` holds `word` anywhere, ignoring case ("CaseSensitive",
// "NOBUFFER").
bool HasOption(std::string_view options, std::string_view word);

} // namespace qv
