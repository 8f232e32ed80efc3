/*
 * Does byte-wise Windows-1252 case mapping, comparison and hashing, plus small parsing, trimming,
 * splitting and replacing helpers. A pair of 256-entry tables, built once at compile time, backs
 * the case functions, SameTextLocale and TAnsiCaseHash, so names that compare equal also hash
 * equal. The ASCII comparisons, the integer parser and the string helpers work on the bytes
 * directly and share no state.
 */
#include "common/TextUtils.h"

#include <array>
#include <cstdint>

namespace qv {

namespace {

// Windows-1252 case pairs outside ASCII: the Latin-1 letters 0xC0..0xDE
// (except the multiplication sign 0xD7) and their small forms 0xE0..0xFE
// (except the division sign 0xF7), plus S, OE and Z with caron and Y diaeresis.
struct CaseTables {
    // Both tables are indexed by unsigned byte value; every byte that is not in a pair maps to
    // itself.
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};

    // Starts from identity, then pairs the ASCII letters, the Latin-1 letters 0xC0..0xDE with the
    // byte 32 above each, and the four letters elsewhere. 0xDF has no capital here and stays
    // itself, as do 0xD7 and 0xF7.
    constexpr CaseTables() {
        for (int i = 0; i < 256; ++i) {
            upper[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
            lower[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
        }
        for (int c = 'A'; c <= 'Z'; ++c)
            Pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                Pair(c, c + 32);
        Pair(0x8A, 0x9A); // S caron
        Pair(0x8C, 0x9C); // OE
        Pair(0x8E, 0x9E); // Z caron
        Pair(0x9F, 0xFF); // Y diaeresis
    }
    // Sets both directions at once: e.g. Pair(0x9F, 0xFF) makes upper[0xFF] = 0x9F and lower[0x9F]
    // = 0xFF.
    constexpr void Pair(int big, int small) {
        upper[static_cast<size_t>(small)] = static_cast<unsigned char>(big);
        lower[static_cast<size_t>(big)] = static_cast<unsigned char>(small);
    }
};

// Built at compile time: case mapping sits in every name lookup.
constexpr CaseTables kTables;

constexpr const CaseTables& Tables() {
    return kTables;
}

} // namespace

// The unsigned cast keeps bytes above 0x7F from indexing with a negative value; e.g. 0xE9 gives
// 0xC9.
char AnsiUpperChar(char c) {
    return static_cast<char>(Tables().upper[static_cast<unsigned char>(c)]);
}

char AnsiLowerChar(char c) {
    return static_cast<char>(Tables().lower[static_cast<unsigned char>(c)]);
}

std::string AnsiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AnsiUpperChar(c);
    return out;
}

std::string AnsiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AnsiLowerChar(c);
    return out;
}

// Compares the upper forms byte by byte, so 0xE9 equals 0xC9. The lengths must match, and two
// empty texts are equal.
bool SameTextLocale(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const auto& upper = Tables().upper;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

bool StartsWithTextLocale(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextLocale(text.substr(0, prefix.size()), prefix);
}

static char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z fold here, so 0xE9 and 0xC9 differ, unlike in SameTextLocale.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// Hashes the same upper forms that SameTextLocale compares, which keeps the hash consistent with
// TAnsiCaseEqual: case variants of a name land in one bucket.
size_t TAnsiCaseHash::operator()(std::string_view text) const {
    // FNV-1a over the upper-cased bytes.
    const auto& upper = Tables().upper;
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        h ^= upper[static_cast<unsigned char>(c)];
        h *= 0x100000001b3ull;
    }
    return static_cast<size_t>(h);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// For example, "-$FF" gives base 16, v = 255 and value -255, and "$FFFFFFFF" gives -1 even without
// wrap32. Anything after the digits, trailing spaces included, makes the parse fail.
bool ParseInt32(std::string_view text, int32_t& value, bool wrap32) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects an empty text, or a sign or prefix with no digits after it, such as "0x".
    if (i == text.size())
        return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        int d = base == 16 ? HexDigitValue(text[i])
                           : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // The check runs after every digit, so v never grows past 33 bits and cannot overflow.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    // Hexadecimal digits give the 32 bits themselves, as Windows programs read them.
    if (!wrap32 && base == 10 && v > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    // Negation is done in unsigned arithmetic: "-2147483648" gives bits 0x80000000, and 0u - bits
    // is again 0x80000000, which is INT32_MIN, with no signed overflow.
    uint32_t bits = static_cast<uint32_t>(v);
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

// Every byte up to 0x20 counts as blank, while bytes from 0x80 up are kept because of the unsigned
// compare. An all-blank text gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

std::string_view TrimRight(std::string_view s) {
    size_t b = s.size();
    while (b > 0 && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(0, b);
}

std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    // The `<=` lets a trailing separator, or an empty text, yield a final empty field: "a||b"
    // gives a, empty and b, and "a|" gives a and empty.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Walks past n - 1 bars, and the last field runs to the end. For example, n = 2 of "a|b|c" gives
// "b", and n = 4 gives an empty string.
std::string GetField(std::string_view text, int n) {
    if (n < 1)
        return {};
    size_t start = 0;
    for (int field = 1; field < n; ++field) {
        size_t bar = text.find('|', start);
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
    }
    size_t end = text.find('|', start);
    return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

// An empty `from` returns the text unchanged, since searching for it would match at every
// position.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(text);
    std::string out;
    // Size the result once: a longer replacement would otherwise regrow it.
    size_t grow = 0;
    // Counts the same non-overlapping matches that the second pass replaces, because both passes
    // resume after each match.
    if (to.size() > from.size())
        for (size_t hit = text.find(from); hit != std::string_view::npos;
             hit = text.find(from, hit + from.size()))
            grow += to.size() - from.size();
    out.reserve(text.size() + grow);
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out.append(to);
    }
    out.append(text, pos);
    return out;
}

std::string BarsToLineBreaks(std::string_view text) {
    return ReplaceAll(text, "|", "\r\n");
}

} // namespace qv
