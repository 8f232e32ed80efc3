// The SendKeys syntax: conversion of the script's text and the strokes read
// from it.
#include "system/SendKeys.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The strokes written short: "+x" presses, "-x" releases; a named key is its
// virtual-key number in hex, a character stands for itself.
std::string Show(std::string_view text) {
    std::vector<TKeyStroke> strokes;
    // Runs conversion first and then parsing, the same two steps a script's text goes through. A
    // nonzero result is shown as "error N".
    const int error = ParseSendKeys(ConvertSendKeys(text), strokes);
    if (error)
        return "error " + std::to_string(error);
    std::string out;
    for (const TKeyStroke& s : strokes) {
        if (!out.empty())
            out += ' ';
        out += s.Down ? '+' : '-';
        if (s.Vk) {
            char hex[8];
            // A named key is shown as two upper-case hex digits; 0x10 is the shift key, as the
            // cases below use it.
            std::snprintf(hex, sizeof hex, "%02X", s.Vk);
            out += hex;
        } else if (s.Char < 0x80) {
            out += static_cast<char>(s.Char);
        } else {
            // Byte 0xE9 comes out as character 233 but byte 0x80 as 8364, so bytes above 127 are
            // not simply widened.
            out += "U" + std::to_string(static_cast<unsigned>(s.Char));
        }
    }
    return out;
}

} // namespace

TEST(SendKeys, ConversionEscapesAndGroups) {
    // The grouping signs + % ^ ( ) are wrapped in braces, so they stand for themselves.
    EXPECT_EQ(ConvertSendKeys("a+b"), "a{+}b");
    EXPECT_EQ(ConvertSendKeys("%(x)^"), "{%}{(}x{)}{^}");
    // A down/up pair, matched without case, becomes the modifier sign with a group around the keys
    // between.
    EXPECT_EQ(ConvertSendKeys("{ShiftDn}abc{SHIFTUP}"), "+(abc)");
    // Downs that are never released close their groups at the end, nested in reverse order.
    EXPECT_EQ(ConvertSendKeys("{ctrldn}{altdn}x"), "^(%(x))");
    // An up with no down before it becomes a bare ")".
    EXPECT_EQ(ConvertSendKeys("{ALTUP}x"), ")x");
}

TEST(SendKeys, StrokesOfTheSyntax) {
    struct TCase {
        const char* Text;
        const char* Strokes;
    };
    const TCase cases[] = {
        {"a+", "+a -a ++ -+"},
        {"{SHIFTDN}abc{SHIFTUP}", "+10 +a -a +b -b +c -c -10"},
        {"{SHIFTDN}ab", "+10 +a -a +b -b -10"},
        {"{TAB 3}", "+09 -09 +09 -09 +09 -09"},
        {"{F13}{f1}{F16}", "+7C -7C +70 -70 +7F -7F"},
        {"~{ENTER}", "+0D -0D +0D -0D"},
        {"{{}{}}", "+{ -{ +} -}"},
        {"{n0}{N9}{pgdn}{BKSP}", "+60 -60 +69 -69 +22 -22 +08 -08"},
        {"{x 2}{X}", "+x -x +x -x +X -X"},
        {"{TAB 0}", ""},
        {"\xE9", "+U233 -U233"},
        {"\x80", "+U8364 -U8364"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Show(c.Text), c.Strokes) << c.Text;
}

TEST(SendKeys, ModifiersOfTheGroupSyntax) {
    // The grouping syntax itself, as conversion leaves it.
    std::vector<TKeyStroke> strokes;
    // Without parentheses the modifier covers only the next key: shift down, a down, a up, shift
    // up at index 3, then b.
    ASSERT_EQ(ParseSendKeys("+ab", strokes), 0);
    ASSERT_EQ(strokes.size(), 6u);
    EXPECT_EQ(strokes[3], (TKeyStroke{false, kVkShift, 0})); // released after the first key
    ASSERT_EQ(ParseSendKeys("^(%(x))y", strokes), 0);
    const std::vector<TKeyStroke> expected = {
        {true, kVkControl, 0}, {true, kVkMenu, 0},     {true, 0, 'x'}, {false, 0, 'x'},
        {false, kVkMenu, 0},   {false, kVkControl, 0}, {true, 0, 'y'}, {false, 0, 'y'}};
    EXPECT_EQ(strokes, expected);
}

TEST(SendKeys, BadKeysAreScriptErrors) {
    const char* invalid[] = {
        "{NOPE}", "{F17}", "{F0}", "{N10}", "{}x}", "{TAB x}", "{ABCDEFGHIJKLMNOPQRSTUVWXYZ}"};
    for (const char* text : invalid)
        EXPECT_EQ(Show(text), "error -13") << text;
    // A brace never closed gives -14, and "{}" on its own counts as unclosed.
    const char* unclosed[] = {"{TAB", "abc{", "{}", "{{", "x{ENTER"};
    for (const char* text : unclosed)
        EXPECT_EQ(Show(text), "error -14") << text;
}
