// Whole numbers as entry fields, lists and track bars read them from their
// variables and the clipboard.
#pragma once

#include "common/TextUtils.h"

#include <charconv>
#include <string_view>

namespace qv {

// Spaces around it allowed, nothing else; false when the text is no number
// or does not fit.
inline bool ParseWholeNumber(std::string_view text, long long& value) {
    text = Trim(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace qv
