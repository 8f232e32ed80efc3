// Reads arbitrary bytes as the parameters of object commands: whole
// numbers, colours, font styles and character sets.
//
// A number read is one that prints back to itself (leading zeros and signs
// aside, so it is read again from its printed form); a colour is a colour
// reference in range or a named one; styles use only their four bits; a
// character set is a byte.
#include "FuzzCheck.h"
#include "objects/commands/CommandValues.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<int> number = WholeParamIf(text)) {
        Check(WholeParamIf(std::to_string(*number)) == number);
        Check(WholeParam(text) == *number);
    } else {
        Check(WholeParam(text) == 0);
    }
    if (const std::optional<int32_t> colour = ColorParam(text)) {
        const bool components = *colour >= 0 && *colour <= 0xFFFFFF;
        const bool named = !text.empty() && text[0] >= 'A' && text[0] <= 'z';
        Check(components || named);
    }
    const int style = FontStyleParam(text);
    Check(style >= 0 && style <= 15);
    const int charset = CharsetParam(text);
    Check(charset >= 0 && charset <= 255);
    return 0;
}
