/*
 * Works out the size a picture prints at, reads the inch and percentage parameters that choose
 * that size, and fills in the codes of page headers and footers. PrintedPictureSize picks one of
 * three sizings. Explicit inches come first, then a positive percentage, else FitToPage. FitToPage
 * searches a pixel width and lets HeightFor derive each matching height from the picture's
 * proportions. ReadInches and ReadScalePercent turn unreadable text into 0, which
 * PrintedPictureSize treats as not given. The functions share no state.
 */
#include "system/PrintLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

// Rounds width / ratio to the nearest pixel and caps it at INT_MAX. With width 100 and ratio 4/3,
// the height is round(75.0) = 75. The width is 64-bit so that callers can pass width + 1 at
// INT_MAX without overflow.
int HeightFor(int64_t width, double ratio) {
    const double h = std::round(static_cast<double>(width) / ratio);
    return h >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(h);
}

// NaN also returns 0 here, because every comparison with NaN is false. Callers raise that 0 to 1.
int ClampToInt(double value) {
    if (!(value > 0))
        return 0;
    return value >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                    : static_cast<int>(std::lround(value));
}

} // namespace

TPrintSize FitToPage(TPrintSize picture, TPrintSize page) {
    // Any empty or negative dimension yields the zero size.
    if (picture.Width <= 0 || picture.Height <= 0 || page.Width <= 0 || page.Height <= 0)
        return {};
    const double ratio = static_cast<double>(picture.Width) / picture.Height;
    int width = picture.Width;
    // Picture 400x300 on page 300x300 is too wide, so the width starts at 300 and gives height
    // 225, which fits: the result is 300x225. Picture 100x200 on the same page grows until the
    // next width's height would pass 300, and stops at 150x300.
    if (width > page.Width || HeightFor(width, ratio) > page.Height) {
        // Too large: start from the widest that could fit, then step down.
        width = std::min(width, page.Width);
        // The width never drops below 1, even when the height at width 1 is still taller than the
        // page.
        while (width > 1 && HeightFor(width, ratio) > page.Height)
            --width;
    } else {
        // Grows while the next step still fits: a tall picture's height moves
        // by more than a pixel per step and must not cross the page's edge.
        while (width < page.Width && HeightFor(width, ratio) < page.Height &&
               HeightFor(int64_t(width) + 1, ratio) <= page.Height)
            ++width;
    }
    return {width, HeightFor(width, ratio)};
}

// Keeps the digits, a "-" only before any digit, and the first "." or "," as ".". Later separators
// are dropped, so "2,5 in" reads 2.5 and "1.2.3" reads 1.23.
double ReadInches(std::string_view text) {
    std::string kept;
    bool separator = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            kept += c;
        } else if (c == '-' && kept.empty()) {
            kept += c;
        } else if ((c == '.' || c == ',') && !separator) {
            kept += '.';
            separator = true;
        }
    }
    char* end = nullptr;
    const double value = std::strtod(kept.c_str(), &end);
    // An overflow to infinity, zero, a negative value or empty text all give 0.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// Every "-" is kept, so "5-0" fails to parse completely and gives 0. "-25" stays negative. Empty
// or out-of-range text also gives 0.
int ReadScalePercent(std::string_view text) {
    std::string kept;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || c == '-')
            kept += c;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    return ec == std::errc() && ptr == kept.data() + kept.size() ? value : 0;
}

TPrintSize PrintedPictureSize(TPrintSize picture, TPrintSize page, double widthInches,
                              double heightInches, int percent, int dpi) {
    if (picture.Width <= 0 || picture.Height <= 0)
        return {};
    const double ratio = static_cast<double>(picture.Width) / picture.Height;
    // Either side in inches selects this path. Picture 400x200 (ratio 2), 2 in wide, no height,
    // 300 dpi: w = 600, h = 600 / 2 = 300. When both sides are given, the picture's proportions
    // are not kept.
    if (widthInches > 0 || heightInches > 0) {
        double w = widthInches * dpi;
        double h = heightInches * dpi;
        if (w <= 0)
            w = h * ratio;
        if (h <= 0)
            h = w / ratio;
        return {std::max(1, ClampToInt(w)), std::max(1, ClampToInt(h))};
    }
    // A negative percentage would mirror the picture off the paper; it prints
    // fitted like no percentage at all.
    if (percent > 0)
        return {std::max(1, ClampToInt(double(picture.Width) * percent / 100.0)),
                std::max(1, ClampToInt(double(picture.Height) * percent / 100.0))};
    return FitToPage(picture, page);
}

// An "&" followed by one of the five lowercase letters consumes both characters. Any other "&",
// including a final one, is copied as it is. So "&&p" becomes "&" followed by the page number, and
// "Page &p of &n" on page 3 of 5 becomes "Page 3 of 5".
std::string ExpandPageCodes(std::string_view text, const TPageFields& fields) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            switch (text[i + 1]) {
            case 'p':
                out += std::to_string(fields.Page);
                ++i;
                continue;
            case 'n':
                out += std::to_string(fields.Pages);
                ++i;
                continue;
            case 't':
                out += fields.Time;
                ++i;
                continue;
            case 'd':
                out += fields.Date;
                ++i;
                continue;
            case 'f':
                out += fields.File;
                ++i;
                continue;
            default:
                break;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace qv
