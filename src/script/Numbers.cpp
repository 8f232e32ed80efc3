#include "script/Numbers.h"

#include "common/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {

long double LenientNumber(std::string_view text, char sep) {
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
    if (end != kept.c_str() + kept.size() || !std::isfinite(v))
        return 0;
    return v;
}

std::string FormatFixed(long double value, int decimals, char sep) {
    decimals = std::clamp(decimals, 0, 18);
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
    std::string out;
    if (n <= 0) {
        out = "0";
    } else if (n < static_cast<int>(sizeof buf)) {
        out.assign(buf, static_cast<size_t>(n));
    } else {
        // Large values run to thousands of digits, more than the buffer holds.
        out.resize(static_cast<size_t>(n));
        std::snprintf(out.data(), out.size() + 1, "%.*Lf", decimals, value);
    }
    if (out.rfind("-0", 0) == 0 && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1); // no negative zero
    if (sep != '.')
        std::replace(out.begin(), out.end(), '.', sep);
    return out;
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
