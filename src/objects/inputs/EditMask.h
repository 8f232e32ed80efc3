// Input masks of entry fields as publications write them ("EDITMASK="):
// "mask;save literals;blank character". The field is Qt's masked line edit,
// which reads a notation of its own; this turns one into the other and back
// into the value the field's variable receives. It needs no Qt, so the
// parser can be fuzzed on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Qt ends its mask at the first ";" whatever escapes it, so a literal ";"
// shows as this look-alike (which no 8-bit code page holds) and turns back
// into ";" in the value.
inline constexpr char16_t kMaskSemicolon = u'\u037E';

struct TEditMask {
    // For QLineEdit::setInputMask, ending in ";" and the blank character;
    // empty when the mask has no position to type into (no mask at all).
    std::u16string QtMask;
    char16_t Blank = u'_';
    bool SaveLiterals = true;
    // One entry per shown position: true where the mask shows a literal.
    std::vector<bool> Literal;
};

TEditMask ConvertEditMask(std::u16string_view mask);

// The value of a field from what it shows: blanks dropped, literals kept
// only when the mask saves them.
std::u16string MaskedValue(const TEditMask& mask, std::u16string_view shown);

// A value given to a masked field, as the field takes it (";" becomes its
// look-alike so that it meets the literal).
std::u16string MaskInput(std::u16string_view text);

} // namespace qv
