/*
 * Turns script parameter text into numbers: decimal whole numbers, colour references from a name
 * or from red, green and blue components, font style bits and character set numbers. Colour and
 * character set names are found by a front-to-back scan of fixed name tables. The whole-number
 * reader is the base the other readers use for their numeric forms.
 */
#include "objects/commands/CommandValues.h"

#include "common/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qv {

namespace {

// A name with its number. Both tables below are searched front to back, and the first name that
// matches wins.
struct TNamedValue {
    const char* Name;
    int32_t Value;
};

// Color values in 0x00BBGGRR; system colours are 0xFF000000 plus the
// index of the platform colour they follow.
constexpr int32_t kSystemColor = int32_t(0xFF000000u);
// Names are stored with their cl prefix, which ColorParam adds to the script's text before
// comparing, so the text "Red" matches clRed while "clRed" does not.
constexpr TNamedValue kColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", kSystemColor | 0},
    {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},
    {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},
    {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},
    {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},
    {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},
    {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},
    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},
    {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},
    {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},
    {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},
    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},
    {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},
    {"clHotLight", kSystemColor | 26},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clMenuHighlight", kSystemColor | 29},
    {"clMenuBar", kSystemColor | 30},
};

// HANGEUL_CHARSET and HANGUL_CHARSET are two spellings with the same number, so either name reads
// as it.
constexpr TNamedValue kCharsetNames[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},          {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"HANGUL_CHARSET", 129},      {"JOHAB_CHARSET", 130},    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},    {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163},  {"HEBREW_CHARSET", 177},   {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},      {"RUSSIAN_CHARSET", 204},  {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238},  {"OEM_CHARSET", 255},
};

} // namespace

std::optional<int> WholeParamIf(std::string_view text) {
    // Blanks around the number are dropped first, so " 42 " reads as 42.
    text = Trim(text);
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++i;
    // Empty text or a lone sign has no digits and is no number.
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // The bound is 2147483648 rather than 2147483647 so that the magnitude of -2147483648 can
        // still be read. It also stops the sum early on long digit strings.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // Only a positive 2147483648 is left to reject here: "2147483648" fails, while "-2147483648"
    // becomes the smallest int.
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

int WholeParam(std::string_view text) {
    // Unreadable or out-of-range text and the text "0" both give 0, so callers cannot tell them
    // apart.
    return WholeParamIf(text).value_or(0);
}

std::optional<int32_t> ColorParam(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // The first character alone picks the form. Any character from A to z, which also takes in the
    // few punctuation marks between the two letter ranges, means a name. Anything else, including
    // a digit, a sign or a blank, means components.
    if (text[0] >= 'A' && text[0] <= 'z') {
        const std::string name = "cl" + std::string(text);
        for (const TNamedValue& entry : kColorNames)
            if (SameTextLocale(entry.Name, name))
                return entry.Value;
        return std::nullopt;
    }
    int parts[3] = {0, 0, 0};
    size_t start = 0;
    // Trace of "255,128": field 0 reads 255 and moves start past the comma; field 1 finds no
    // comma, reads "128" to the end and stops. Blue stays 0, giving 0x0080FF.
    for (int field = 0;; ++field) {
        const size_t comma = text.find(',', start);
        if (field == 3)
            return std::nullopt; // more than three fields
        // When no comma is left, comma - start wraps round and substr takes the rest of the text.
        // An empty field, such as the middle of "1,,3", is no number and rejects the whole colour.
        const std::optional<int> value = WholeParamIf(text.substr(start, comma - start));
        if (!value)
            return std::nullopt;
        // Out-of-range components are clamped, not rejected: "300,-5" gives red 255 and green 0.
        parts[field] = std::clamp(*value, 0, 255);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return parts[0] | (parts[1] << 8) | (parts[2] << 16);
}

int FontStyleParam(std::string_view text) {
    // Plain substring searches on the upper-cased text, so separators do not matter: "Bold Italic"
    // and even "BOLDITALIC" both give 3.
    const std::string upper = AnsiUpperCase(text);
    int style = 0;
    if (upper.find("BOLD") != std::string::npos)
        style |= 1;
    if (upper.find("ITALIC") != std::string::npos)
        style |= 2;
    if (upper.find("UNDERLINE") != std::string::npos)
        style |= 4;
    if (upper.find("STRIKEOUT") != std::string::npos)
        style |= 8;
    return style;
}

int CharsetParam(std::string_view text) {
    // Names are tried before numbers. A number outside 0..255, or text that is neither, gives 1
    // rather than failing.
    const std::string_view trimmed = Trim(text);
    for (const TNamedValue& entry : kCharsetNames)
        if (SameTextLocale(entry.Name, trimmed))
            return entry.Value;
    const std::optional<int> number = WholeParamIf(trimmed);
    return number && *number >= 0 && *number <= 255 ? *number : 1;
}

} // namespace qv
