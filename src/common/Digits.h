// Whether a text is a number written in decimal digits only: process
// folders, handle numbers and menu positions are told from names this way.
#pragma once

#include <string_view>

namespace qv {

// One or more decimal digits and nothing else.
inline bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace qv
