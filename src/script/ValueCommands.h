// What the files of the text, variable, number and date commands share.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

class TActionEngine;
class TActionEval;

// Registers StrLen, StrUpper, StrLower, SubStr, StrDel, StrIns, SearchStr,
// StrReplace and StrParse.
void RegisterTextCommands(TActionEngine& engine);

// Whether `options` holds `word` anywhere, ignoring case ("CaseSensitive",
// "NOBUFFER").
bool HasOption(std::string_view options, std::string_view word);

// A prepared number parameter as a 32-bit integer; 0 when it is not one.
int32_t IntParam(const TActionEval& run, int index);

// Stores `value` in the variable that parameter `index` names.
void StoreResult(TActionEval& run, int index, std::string_view value);

} // namespace qv
