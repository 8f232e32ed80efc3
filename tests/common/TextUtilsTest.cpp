#include "common/TextUtils.h"
#include "common/ErrorText.h"
#include "common/WinPathNames.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(TextUtils, UpperAndLowerFollowWindows1252) {
    // Latin-1 letters, the caron and OE pairs, and the signs that have no case.
    EXPECT_EQ(AnsiUpperCase("abc\xE0\xFE\x9A\x9C\x9E\xFF"), "ABC\xC0\xDE\x8A\x8C\x8E\x9F");
    EXPECT_EQ(AnsiLowerCase("ABC\xC0\xDE\x8A\x8C\x8E\x9F"), "abc\xE0\xFE\x9A\x9C\x9E\xFF");
    EXPECT_EQ(AnsiUpperCase("\xF7\xDF\xB5 1[]"),
              "\xF7\xDF\xB5 1[]");            // division sign, sharp s, micro
    EXPECT_EQ(AnsiLowerCase("\xD7"), "\xD7"); // multiplication sign
}

TEST(TextUtils, SameTextLocaleIgnoresCaseOnly) {
    EXPECT_TRUE(SameTextLocale("C:\\Pics\\Logo.BMP", "c:\\pics\\logo.bmp"));
    EXPECT_TRUE(SameTextLocale("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_FALSE(SameTextLocale("a\\b", "a/b"));
    EXPECT_FALSE(SameTextLocale("abc", "abcd"));
    EXPECT_TRUE(SameTextLocale("", ""));
}

// Protocol words fold ASCII letters only: an accented pair that the code
// page calls one letter stays two bytes.
TEST(TextUtils, AsciiAndLocalePrefixes) {
    struct TCase {
        std::string_view Text, Prefix;
        bool Ascii, Locale;
    };
    constexpr TCase kCases[] = {
        {"Content-Length: 5", "content-length:", true, true},
        {"HTTP/1.1 200", "http/", true, true},
        {"\xC9t\xE9", "\xE9T", false, true},
        {"ab", "abc", false, false},
        {"x", "", true, true},
        {"[\\]", "{|}", false, false}, // neighbours of the letters are no letters
    };
    for (const TCase& c : kCases) {
        EXPECT_EQ(StartsWithTextAscii(c.Text, c.Prefix), c.Ascii) << c.Text;
        EXPECT_EQ(StartsWithTextLocale(c.Text, c.Prefix), c.Locale) << c.Text;
    }
    EXPECT_TRUE(SameTextAscii("HyperLink", "HYPERLINK"));
    EXPECT_FALSE(SameTextAscii("HYPERLINK", "HYPERLIN"));
    EXPECT_FALSE(SameTextAscii("\xC9", "\xE9"));
}

TEST(TextUtils, Fields) {
    EXPECT_EQ(GetField("a|b||d", 1), "a");
    EXPECT_EQ(GetField("a|b||d", 2), "b");
    EXPECT_EQ(GetField("a|b||d", 3), "");
    EXPECT_EQ(GetField("a|b||d", 4), "d");
    EXPECT_EQ(GetField("a|b||d", 5), "");
    EXPECT_EQ(GetField("a|b", 0), "");
    EXPECT_EQ(GetField("", 1), "");
}

TEST(TextUtils, ReplaceAllAndLineBreaks) {
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa"); // replaced text is not searched again
    EXPECT_EQ(ReplaceAll("abcabc", "bc", ""), "aa");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(BarsToLineBreaks("One|Two||"), "One\r\nTwo\r\n\r\n");
}

TEST(TextUtils, WindowsPathParts) {
    EXPECT_EQ(ExtractFileName("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(ExtractFileName(":Functions"), "Functions");
    EXPECT_EQ(ExtractFileName("embedded:\\\\\\x.wav"), "x.wav");
    EXPECT_EQ(ExtractFileName("a/b/../c"), "c");
    EXPECT_EQ(ExtractFileName("C:\\a\\"), "");
    EXPECT_EQ(ExtractFilePath("C:\\a\\b.txt"), "C:\\a\\");
    EXPECT_EQ(ExtractFileExt("C:\\a.b\\c"), "");
    EXPECT_EQ(ExtractFileExt("x.tar.GZ"), ".GZ");
    EXPECT_TRUE(HasDrive("z:\\x"));
    EXPECT_TRUE(HasDrive("\\\\server\\share"));
    EXPECT_FALSE(HasDrive("pics\\x"));
}

// The parts of a Windows-style path, as the runtime splits names for the file
// system: "/" divides like "\\" (the path map sends both to the host's "/"),
// so a name is never read with a folder in it, nor an extension found in a
// folder's name.
TEST(TextUtils, WindowsPathPartsTable) {
    const struct {
        const char *Path, *Folder, *Name, *Ext, *Drive;
    } cases[] = {
        {"C:\\a\\b.txt", "C:\\a\\", "b.txt", ".txt", "C:"},
        {"C:b.tar.gz", "C:", "b.tar.gz", ".gz", "C:"},
        {"C:\\a.d\\b", "C:\\a.d\\", "b", "", "C:"},
        {"\\\\srv\\share\\dir\\f.x", "\\\\srv\\share\\dir\\", "f.x", ".x", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\", "share", "", "\\\\srv\\share"},
        {"\\\\srv", "\\\\", "srv", "", "\\\\srv"},
        {"dir/f.txt", "dir/", "f.txt", ".txt", ""},
        {"C:\\a.d/b", "C:\\a.d/", "b", "", "C:"},
        {"../x/..\\y.z", "../x/..\\", "y.z", ".z", ""},
        {"name.", "", "name.", ".", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(ExtractFilePath(c.Path), c.Folder);
        EXPECT_EQ(ExtractFileName(c.Path), c.Name);
        EXPECT_EQ(ExtractFileExt(c.Path), c.Ext);
        EXPECT_EQ(ExtractFileDrive(c.Path), c.Drive);
    }
    EXPECT_EQ(ChangeFileExt("C:\\a.d\\b.txt", ".bak"), "C:\\a.d\\b.bak");
    EXPECT_EQ(ChangeFileExt("C:\\a.d\\b", ".bak"), "C:\\a.d\\b.bak");
    EXPECT_EQ(ChangeFileExt("b.txt", ""), "b");
    EXPECT_EQ(ChangeFileExt("a.d/b", ".bak"), "a.d/b.bak");
}

// The same parts as a publication's path commands give them: only "\\" and
// ":" divide, as on the system its authors wrote it for.
TEST(TextUtils, ScriptPathParts) {
    const struct {
        const char *Path, *Folder, *Name, *Ext;
    } cases[] = {
        {"C:\\a\\b.txt", "C:\\a\\", "b.txt", ".txt"},
        {"C:b.tar.gz", "C:", "b.tar.gz", ".gz"},
        {"C:\\a.d\\b", "C:\\a.d\\", "b", ""},
        {"\\\\srv\\share\\dir\\f.x", "\\\\srv\\share\\dir\\", "f.x", ".x"},
        {"dir/f.txt", "", "dir/f.txt", ".txt"}, // only "\\" and ":" divide
        {"name.", "", "name.", "."},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(ExtractFilePath(c.Path, kScriptPathDelimiters), c.Folder);
        EXPECT_EQ(ExtractFileName(c.Path, kScriptPathDelimiters), c.Name);
        EXPECT_EQ(ExtractFileExt(c.Path, kScriptPathDelimiters), c.Ext);
    }
    EXPECT_EQ(ChangeFileExt("a.d/b", ".bak", kScriptPathDelimiters), "a.bak");
}

TEST(ErrorText, KnownCodesAndTheRest) {
    EXPECT_EQ(ErrorText(0), "");
    EXPECT_EQ(ErrorText(2), "File not found!");
    EXPECT_EQ(ErrorText(8), "Not enough memory!");
    EXPECT_EQ(ErrorText(100), "Disk read error! File may be damaged.");
    EXPECT_EQ(ErrorText(10001), "Unable to create temporary file!");
    EXPECT_EQ(ErrorText(7), "Unknown Error #7");
    EXPECT_EQ(ErrorText(-3), "Unknown Error #-3");
}
