// The key syntax of SendKeys: a script's text becomes a list of key presses
// and releases that a window system can replay.
//
// "+", "^" and "%" in a script's own text are typed as they stand; the
// modifiers come from {SHIFTDN}…{SHIFTUP}, {CTRLDN}…{CTRLUP} and
// {ALTDN}…{ALTUP}, which ConvertSendKeys turns into the grouping syntax that
// ParseSendKeys reads ("+(" … ")").
#pragma once

#include "system/VirtualKey.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One key going down or up: a named key (Vk) or the key that types a
// character (Char, a Unicode code point, with the modifiers it needs).
struct TKeyStroke {
    bool Down = true;
    int Vk = 0;
    char32_t Char = 0;
    bool operator==(const TKeyStroke&) const = default;
};

// The text with literal "%()+^" put in braces and the modifier names turned
// into groups, every group closed at the end.
std::string ConvertSendKeys(std::string_view text);

// Reads converted text into strokes; 0 on success, -13 for an unknown key
// name (the script error "Invalid key") or -14 for a brace that is never closed
// (the script error "Missing \"}\""). Characters are 8-bit text in code page 1252.
int ParseSendKeys(std::string_view converted, std::vector<TKeyStroke>& strokes);

} // namespace qv
