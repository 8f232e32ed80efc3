// Reads arbitrary bytes as the input mask of an entry field ("EDITMASK=",
// author text from the publication), one byte a character.
//
// The converted mask must read back the way Qt's line edit reads it: its
// first ";" is the one before the blank character, and the positions Qt
// counts (escapes and case marks aside) are exactly the positions the value
// is built from. A value never carries the stand-in of a literal ";".
#include "FuzzCheck.h"
#include "objects/inputs/EditMask.h"

#include <cstdint>
#include <string>

using namespace qv;
using qvfuzz::Check;

namespace {

// The number of positions Qt gives a mask (what comes before its first ";").
size_t QtPositions(std::u16string_view mask) {
    size_t count = 0;
    bool escaped = false;
    for (const char16_t c : mask) {
        if (escaped) {
            ++count;
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (std::u16string_view(u"!<>{}[]").find(c) == std::u16string_view::npos) {
            ++count;
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text(data, data + size);
    const TEditMask mask = ConvertEditMask(text);
    if (mask.QtMask.empty()) {
        Check(mask.Literal.empty());
    } else {
        const size_t delimiter = mask.QtMask.find(u';');
        Check(delimiter == mask.QtMask.size() - 2);
        Check(mask.QtMask.back() == mask.Blank);
        Check(QtPositions(std::u16string_view(mask.QtMask).substr(0, delimiter)) ==
              mask.Literal.size());
    }
    const std::u16string shown = MaskInput(text);
    Check(shown.find(u';') == std::u16string::npos);
    const std::u16string value = MaskedValue(mask, shown);
    Check(value.size() <= shown.size());
    Check(value.find(kMaskSemicolon) == std::u16string::npos);
    return 0;
}
