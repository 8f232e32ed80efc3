// The key syntax of SendKeys: a script's text becomes a list of key presses
// and releases that a window system can replay.
//
// "+", "^" and "%" in a script's own text are typed as they stand; the
// modifiers come from {SHIFTDN}…{SHIFTUP}, {CTRLDN}…{CTRLUP} and
// {ALTDN}…{ALTUP}, which ConvertSendKeys turns into the grouping syntax that
// ParseSendKeys reads ("+(" … ")").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Windows virtual-key numbers, as the key names stand for them.
enum TVirtualKey : int {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkClear = 0x0C,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12, // Alt
    kVkCancel = 0x03,
    kVkCapital = 0x14,
    kVkEscape = 0x1B,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkSnapshot = 0x2C,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkHelp = 0x2F,
    kVkNumpad0 = 0x60,
    kVkF1 = 0x70,
    kVkNumLock = 0x90,
    kVkScroll = 0x91,
};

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
