/*
 * Converts between 8-bit code-page text and UTF-8. Windows-1252 and the symbol set are mapped by
 * local tables and a small UTF-8 encoder and decoder, while the other listed code pages go through
 * iconv descriptors cached per code page and direction in a process-wide map. AnsiToUtf8 and
 * Utf8ToAnsi pick the route from the code page number: kSymbolCodePage first, then the iconv set,
 * and the 1252 tables for every other number. CharsetCodePage turns a font character set number
 * into the code page those two functions take.
 */
#include "common/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>

namespace qv {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, which map
// to the C1 control of the same value as Windows does.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80..0x9F take their kHigh entry, e.g. 0x80 gives U+20AC. An unassigned one such as 0x81,
// and every other byte, gives its own value, since Latin-1 matches Unicode there.
char32_t ByteToCode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte. Anything else is searched in
// kHigh, where a zero entry also accepts the C1 control of its position, so U+0081 round-trips to
// 0x81.
char CodeToByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp || (kHigh[i] == 0 && cp == char32_t(0x80 + i)))
            return static_cast<char>(0x80 + i);
    // No Windows-1252 byte shows this code point, e.g. U+4E00.
    return '?';
}

// Decodes the character at `i`; returns its length in bytes, 0 when the
// bytes there are not well-formed UTF-8 (overlong two-byte forms included).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the number of continuation bytes. The value 9 marks a lone continuation
    // byte or a lead of 0xF8 and above.
    size_t extra = b < 0x80             ? 0
                   : (b & 0xE0) == 0xC0 ? 1
                   : (b & 0xF0) == 0xE0 ? 2
                   : (b & 0xF8) == 0xF0 ? 3
                                        : 9;
    // A lead of 0xC0 or 0xC1 can only start an overlong two-byte form. A sequence that would run
    // past the end is rejected too: a three-byte lead two bytes before the end gives extra 2 >= 2.
    if (extra == 9 || (extra == 1 && b < 0xC2) || extra >= text.size() - i)
        return extra == 0 ? 1 : 0;
    // Keeps only the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = U+00E9, with length
    // 2.
    cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (size_t k = 1; k <= extra; ++k) {
        auto cont = static_cast<unsigned char>(text[i + k]);
        if ((cont & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cont & 0x3F);
    }
    return extra + 1;
}

} // namespace

// Picks one to four bytes by range; for example, U+20AC gives E2 82 AC. Every value from 0x10000
// up takes the four-byte form.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Every byte becomes one code point of at least one byte, so the reserve is exact for all-ASCII
// text and a lower bound otherwise.
std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, ByteToCode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each decoded character becomes one byte. A malformed byte gives '?' and only that byte is
    // skipped, so decoding picks up again at the next byte.
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = DecodeUtf8(text, i, cp);
        out += len ? CodeToByte(cp) : '?';
        i += len ? len : 1;
    }
    return out;
}

// Stops at the first malformed sequence; an empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = DecodeUtf8(text, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Other code pages, through iconv. Descriptors are opened once per code page
// and kept: texts are converted one widget at a time, often thousands at once.

namespace {

// Maps font character set numbers to Windows code pages. The numbers 0 and 1, and any number not
// listed, fall to 1252.
int CodePageOfCharset(int charset) {
    switch (charset) {
    case 2:
        return kSymbolCodePage;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 1252;
    }
}

// Lists the code pages handed to iconv. 1252 is left out because the local tables handle it, and
// so is every unlisted number, kSymbolCodePage among them.
bool IconvCodePage(int codePage) {
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
           codePage == 950 || (codePage >= 1250 && codePage <= 1258 && codePage != 1252);
}

// Symbol fonts: the letters and signs of the lower half have their Greek and
// mathematical meaning; the upper half goes to the private-use block that
// symbol fonts are addressed by.
constexpr char16_t kSymbolLow[96] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x007F};

// Control bytes stay themselves, 0x20..0x7F read kSymbolLow, and 0x80 and above go to 0xF000 plus
// the byte, e.g. 0xB0 to U+F0B0.
char32_t SymbolToCode(unsigned char b) {
    if (b < 0x20)
        return b;
    if (b < 0x80)
        return kSymbolLow[b - 0x20];
    return 0xF000 + b;
}

// Owns one iconv descriptor. Copying is deleted so that two objects never close the same
// descriptor. A failed iconv_open leaves the (iconv_t)-1 marker, and then Convert returns an empty
// string.
class TConverter {
public:
    TConverter(const char* to, const char* from) : Cd(iconv_open(to, from)) {}
    ~TConverter() {
        if (Cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(Cd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // Converts `text`; an invalid sequence becomes `bad` and is skipped.
    std::string Convert(std::string_view text, std::string_view bad, size_t badWidth) {
        std::string out;
        if (Cd == reinterpret_cast<iconv_t>(-1))
            return out;
        // Resets the shift state, because the descriptor is reused across calls. Without the
        // reset, a stateful encoding would carry state over from the previous text.
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        // Makes a first guess of four output bytes per input byte plus some slack; the E2BIG
        // branch doubles the buffer when that is not enough.
        out.resize(text.size() * 4 + 16);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* dst = out.data();
        size_t outLeft = out.size();
        // iconv advances in, inLeft, dst and outLeft itself, so after each failure the loop
        // resumes where it stopped. A return other than -1 means all the remaining input was
        // converted.
        while (inLeft > 0) {
            if (iconv(Cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                // The resize may move the buffer, so the write position is kept as an offset and
                // rebuilt from it.
                const size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: replace what cannot be converted and go on.
            const size_t used = static_cast<size_t>(dst - out.data());
            // Grows the buffer before writing `bad`. dst is then rebuilt from the offset, because
            // resize may move the buffer.
            if (outLeft < bad.size()) {
                out.resize(out.size() * 2);
                outLeft = out.size() - used;
            }
            dst = out.data() + used;
            std::memcpy(dst, bad.data(), bad.size());
            dst += bad.size();
            outLeft -= bad.size();
            // Skips `badWidth` input bytes, but never more than remain, so inLeft cannot wrap
            // below zero.
            const size_t skip = std::min(inLeft, badWidth);
            in += skip;
            inLeft -= skip;
            // Clears any state the failed sequence left before converting on.
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        }
        // Cuts the buffer down to the bytes actually written.
        out.resize(static_cast<size_t>(dst - out.data()));
        return out;
    }

private:
    iconv_t Cd;
};

// Opens a descriptor the first time a code page and direction are asked for, and returns the same
// one afterwards; the static map holds it for the life of the process. The iconv name is "CP" plus
// the number, e.g. CP1251.
TConverter& Converter(int codePage, bool toUtf8) {
    static std::map<std::pair<int, bool>, std::unique_ptr<TConverter>> converters;
    std::unique_ptr<TConverter>& slot = converters[{codePage, toUtf8}];
    if (!slot) {
        const std::string name = "CP" + std::to_string(codePage);
        slot = toUtf8 ? std::make_unique<TConverter>("UTF-8", name.c_str())
                      : std::make_unique<TConverter>(name.c_str(), "UTF-8");
    }
    return *slot;
}

} // namespace

int CharsetCodePage(int charset) {
    return CodePageOfCharset(charset);
}

// Symbol text goes through SymbolToCode byte by byte. Code pages outside IconvCodePage use the
// 1252 table. The rest go to iconv, where each undefined byte becomes the three-byte UTF-8 form of
// U+FFFD and exactly one input byte is skipped.
std::string AnsiToUtf8(std::string_view text, int codePage) {
    if (codePage == kSymbolCodePage) {
        std::string out;
        out.reserve(text.size());
        for (char c : text)
            AppendUtf8(out, SymbolToCode(static_cast<unsigned char>(c)));
        return out;
    }
    if (!IconvCodePage(codePage))
        return Cp1252ToUtf8(text);
    return Converter(codePage, true).Convert(text, "\xEF\xBF\xBD", 1);
}

// In the symbol set, a private-use U+F000..U+F0FF gives its low byte back, a character of
// kSymbolLow gives the byte it sits at (the last match if several), and a control below 0x20 stays
// itself. Anything else, and each malformed byte, becomes '?'.
std::string Utf8ToAnsi(std::string_view text, int codePage) {
    if (codePage == kSymbolCodePage) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            char32_t cp = 0;
            size_t len = DecodeUtf8(text, i, cp);
            i += len ? len : 1;
            char byte = '?';
            if (len && cp >= 0xF000 && cp <= 0xF0FF)
                byte = static_cast<char>(cp - 0xF000);
            else if (len)
                for (unsigned b = 0x20; b < 0x80; ++b)
                    if (SymbolToCode(static_cast<unsigned char>(b)) == cp)
                        byte = static_cast<char>(b);
            if (len && cp < 0x20)
                byte = static_cast<char>(cp);
            out += byte;
        }
        return out;
    }
    if (!IconvCodePage(codePage))
        return Utf8ToCp1252(text);
    // A character the code page lacks is one UTF-8 sequence: skip all of it.
    TConverter& converter = Converter(codePage, false);
    std::string out;
    // Each character is converted on its own, so a failure replaces exactly that character.
    // Passing `len` as badWidth skips its whole sequence; for example, a CJK character in CP1251
    // becomes a single '?'.
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = DecodeUtf8(text, i, cp);
        // Malformed UTF-8 never reaches iconv: it gives one '?' per bad byte.
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        out += converter.Convert(text.substr(i, len), "?", len);
        i += len;
    }
    return out;
}

// The upper half of the symbol set (bytes 0xA0 to 0xFF) by what the signs
// mean, so that any font shows them; 0 where the set has no sign.
static constexpr char16_t kSymbolHigh[96] = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000};

// The conversion gives the upper half as the private-use addresses symbol
// fonts are reached by (0xF0A0 to 0xF0FF); those become the signs.
char16_t SymbolUpperHalf(char16_t address) {
    // 0xF0A0 maps to index 0 of kSymbolHigh. Addresses outside the range, and the table's zero
    // entries, give 0.
    return address >= 0xF0A0 && address <= 0xF0FF ? kSymbolHigh[address - 0xF0A0] : 0;
}

// The reverse: a sign of the upper half back to its address.
char16_t SymbolAddress(char16_t sign) {
    // A linear search where the first match wins. This matters because some signs, such as 0x00AE,
    // appear twice, so 0x00AE goes back to 0xF0D2. A sign of 0 never matches, so the table's gaps
    // cannot be found.
    for (int i = 0; i < 96; ++i)
        if (sign != 0 && kSymbolHigh[i] == sign)
            return static_cast<char16_t>(0xF0A0 + i);
    return 0;
}

} // namespace qv
