// Reads arbitrary bytes as SendKeys text. The answer is success, "Invalid
// key" or 'Missing "}"'; on success every key pressed is released again, in
// order, and nothing is both a named key and a character.
#include "system/SendKeys.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string converted = ConvertSendKeys(text);
    std::vector<TKeyStroke> strokes;
    const int error = ParseSendKeys(converted, strokes);
    Check(error == 0 || error == -13 || error == -14);
    if (error != 0)
        return 0;
    // At most a thousand repeats of each key named in braces.
    Check(strokes.size() <= 2 * (converted.size() * 1000 + converted.size()));
    std::map<std::pair<int, char32_t>, int> down;
    for (const TKeyStroke& s : strokes) {
        Check((s.Vk != 0) != (s.Char != 0));
        int& held = down[{s.Vk, s.Char}];
        held += s.Down ? 1 : -1;
        Check(held >= 0);
    }
    for (const auto& [key, held] : down)
        Check(held == 0);
    return 0;
}
