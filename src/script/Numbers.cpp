/*
 * Reads numbers and yes/no words from script texts without failing. LenientNumber takes an exact
 * integer path first and otherwise filters the text and parses it with strtold, giving 0 for
 * anything unparsable. The word tests compare against fixed lists through SameTextLocale.
 */
#include "script/Numbers.h"

#include "common/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {

long double LenientNumber(std::string_view text, char sep) {
    // Plain integers, the common case, are exact without going through text.
    {
        const bool negative = !text.empty() && text[0] == '-';
        const std::string_view digits = text.substr(negative ? 1 : 0);
        // At most 18 digits always fit a long long, so the loop cannot overflow. For "-42":
        // negative is set, digits is "42", v becomes 42, and the result is -42.
        if (!digits.empty() && digits.size() <= 18 &&
            std::all_of(digits.begin(), digits.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            long long v = 0;
            for (char c : digits)
                v = v * 10 + (c - '0');
            return static_cast<long double>(negative ? -v : v);
        }
    }
    // For "1 234,5 kg" with sep ',', kept becomes "1234.5". Every "," and "." becomes ".", so
    // "1.234,5" becomes "1.234.5".
    std::string kept;
    for (char c : text) {
        if (c == '-' || (c >= '0' && c <= '9'))
            kept += c;
        else if (c == sep || c == ',' || c == '.')
            kept += '.';
    }
    if (kept.empty())
        return 0;
    char* end = nullptr;
    long double v = std::strtold(kept.c_str(), &end);
    // Output that strtold does not fully consume, such as "1.234.5" or "5-", gives 0, and so does
    // an overflow to infinity.
    if (end != kept.c_str() + kept.size() || !std::isfinite(v))
        return 0;
    return v;
}

bool IsTrueWord(std::string_view t) {
    for (const char* w : {"True", "T", "Yes", "Checked", "OK", "1"})
        if (SameTextLocale(t, w))
            return true;
    return false;
}

bool IsFalseWord(std::string_view t) {
    for (const char* w : {"False", "F", "No", "UnChecked", "Cancel", "0"})
        if (SameTextLocale(t, w))
            return true;
    return false;
}

} // namespace qv
