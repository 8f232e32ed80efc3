/*
 * Converts a publication's input mask into Qt's mask notation and turns what the field shows back
 * into its value. The conversion also records, for each shown position, whether it is a literal,
 * along with the blank character and whether literals are saved. MaskInput prepares a value before
 * it goes into the field, and MaskedValue reads the shown text back using those recorded settings.
 */
#include "objects/inputs/EditMask.h"

#include <algorithm>

namespace qv {

namespace {

// Characters Qt reads as mask commands; as literals they need a backslash.
bool QtSpecial(char16_t c) {
    return std::u16string_view(u"AaNnXx90Dd#HhBb<>!{}[]\\").find(c) != std::u16string_view::npos;
}

// The end of the mask field: the first ";" that no "\" escapes.
size_t MaskFieldEnd(std::u16string_view mask) {
    size_t end = 0;
    // An escape skips two characters, so an escaped ";" never ends the field. A lone trailing
    // backslash steps past the end, which the min clamps. Example: "99\;9;0" ends at 5.
    while (end < mask.size() && mask[end] != u';')
        end += mask[end] == u'\\' ? 2 : 1;
    return std::min(end, mask.size());
}

} // namespace

TEditMask ConvertEditMask(std::u16string_view mask) {
    TEditMask out;
    const size_t end = MaskFieldEnd(mask);
    // Without an unescaped ";" the defaults stay: blank "_" and literals saved.
    if (end < mask.size()) {
        // "mask;save;blank": an empty field keeps its default.
        std::u16string_view rest = mask.substr(end + 1);
        const size_t split = rest.find(u';');
        const std::u16string_view save = rest.substr(0, split);
        if (!save.empty())
            out.SaveLiterals = save != u"0";
        // Only the first character of the third field is used; if that field is empty, "_" stays
        // the blank.
        if (split != std::u16string_view::npos && split + 1 < rest.size())
            out.Blank = rest[split + 1];
    }

    std::u16string converted;
    // Each literal and each slot adds exactly one Literal entry, while the case commands and "!"
    // add none. This keeps Literal at one entry per shown position.
    auto literal = [&](char16_t c) {
        if (c == u';')
            c = kMaskSemicolon;
        if (QtSpecial(c))
            converted += u'\\';
        converted += c;
        out.Literal.push_back(true);
    };
    auto slot = [&](char16_t qt) {
        converted += qt;
        out.Literal.push_back(false);
    };
    for (size_t i = 0; i < end; ++i) {
        const char16_t c = mask[i];
        switch (c) {
        case u'!': // where optional blanks go: nothing to show
            break;
        case u'<':
            // "<>" together: the case is left as typed.
            if (i + 1 < end && mask[i + 1] == u'>') {
                // In Qt's notation "!" switches case conversion off.
                converted += u'!';
                ++i;
            } else {
                converted += u'<';
            }
            break;
        case u'>':
            converted += u'>';
            break;
        case u'\\':
            // A backslash that ends the field is dropped.
            if (i + 1 < end)
                literal(mask[++i]);
            break;
        case u'L':
            slot(u'A');
            break;
        case u'l':
            slot(u'a');
            break;
        case u'A':
            slot(u'N');
            break;
        case u'a':
            slot(u'n');
            break;
        case u'C':
            slot(u'X');
            break;
        case u'c':
            slot(u'x');
            break;
        // The publication's "0" and "9" swap places in Qt's notation.
        case u'0':
            slot(u'9');
            break;
        case u'9':
            slot(u'0');
            break;
        case u'#':
            slot(u'#');
            break;
        case u'_':
            literal(u' ');
            break;
        default: // ":" and "/" show the separators as written
            literal(c);
            break;
        }
    }
    // A mask made only of case commands or "!" leaves QtMask empty.
    if (out.Literal.empty())
        return out; // nothing to type into: the field is not masked
    out.QtMask = std::move(converted);
    // Qt reads the character after ";" as its blank. Example: "00/00;0;_" gives "99/99;_", Literal
    // {false,false,true,false,false}, and SaveLiterals false.
    out.QtMask += u';';
    out.QtMask += out.Blank;
    return out;
}

std::u16string MaskedValue(const TEditMask& mask, std::u16string_view shown) {
    std::u16string value;
    for (size_t i = 0; i < shown.size(); ++i) {
        // Positions beyond the mask count as slots.
        const bool isLiteral = i < mask.Literal.size() && mask.Literal[i];
        // With the example mask, a shown "12/3_" loses "/" because literals are not saved, and
        // loses "_" because it is the blank, giving "123".
        if (isLiteral ? mask.SaveLiterals : shown[i] != mask.Blank)
            value += shown[i] == kMaskSemicolon ? u';' : shown[i];
    }
    return value;
}

std::u16string MaskInput(std::u16string_view text) {
    std::u16string input(text);
    // Every ";" becomes the look-alike, so it meets a literal ";" in the mask.
    std::replace(input.begin(), input.end(), u';', kMaskSemicolon);
    return input;
}

} // namespace qv
