#include "common/CodePage.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(CodePage, RoundTripsEveryByte) {
    std::string all;
    for (int i = 1; i < 256; ++i)
        all += static_cast<char>(i);
    std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(CodePage, KnownCharacters) {
    EXPECT_EQ(Cp1252ToUtf8("\x80\xB6\xE9"), "\u20AC\u00B6\u00E9");
    EXPECT_EQ(Utf8ToCp1252("\u2019\u0152"), "\x92\x8C");
    EXPECT_EQ(Utf8ToCp1252("\u4E2D\xF0\x9F\x98\x80"), "??"); // not in the code page
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");                  // cut short
}

TEST(CodePage, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xC2\xB6"));
    EXPECT_FALSE(IsValidUtf8("\xB6"));     // an 8-bit separator
    EXPECT_FALSE(IsValidUtf8("\xC0\x80")); // overlong
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));
}

// The upper half of symbol fonts shows by meaning, and goes back to the
// address the font is reached by.
TEST(CodePage, SymbolUpperHalfRoundTrips) {
    EXPECT_EQ(SymbolUpperHalf(0xF0A0), u'\u20AC'); // euro
    EXPECT_EQ(SymbolUpperHalf(0xF0E5), u'\u2211'); // n-ary sum
    EXPECT_EQ(SymbolUpperHalf(0xF09F), 0);         // below the upper half
    EXPECT_EQ(SymbolUpperHalf(u'A'), 0);
    for (char16_t address = 0xF0A0; address <= 0xF0FF; ++address) {
        if (const char16_t sign = SymbolUpperHalf(address)) {
            EXPECT_EQ(SymbolUpperHalf(SymbolAddress(sign)), sign) << int(address);
        }
    }
    EXPECT_EQ(SymbolAddress(u'A'), 0);
}
