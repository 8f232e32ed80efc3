// Completing data-file names, the error texts and the file-name masks.
#include "system/DataPaths.h"
#include "system/FileOps.h"
#include "system/IOErrors.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace qv;

// Names are completed against the publication folder pub. A bare name gets the whole folder, a
// folder without a drive gets only pub's drive "Z:", and drive or UNC names stay as given.
// "c:list.txt" keeps its drive-relative form, and an empty name yields the folder itself.
TEST(DataPaths, CompleteDataPath) {
    const std::string pub = "Z:\\home\\ann\\pubs\\";
    const struct {
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"list.txt", "Z:\\home\\ann\\pubs\\list.txt"},
        {"data\\list.txt", "Z:\\data\\list.txt"}, // a folder but no drive: the drive only
        {"\\data\\list.txt", "Z:\\data\\list.txt"},
        {"C:\\data\\list.txt", "C:\\data\\list.txt"},
        {"c:list.txt", "c:list.txt"},
        {"\\\\server\\share\\list.txt", "\\\\server\\share\\list.txt"},
        {"", "Z:\\home\\ann\\pubs\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteDataPath(c.Name, pub), c.Expected) << c.Name;
    // A publication folder given without its backslash still gets one.
    EXPECT_EQ(CompleteDataPath("a.txt", "C:\\pub"), "C:\\pub\\a.txt");
}

// Going by the cases, a bare target takes the source's folder (C:\in\a.txt and b.txt give
// C:\in\b.txt). A target ending in a backslash gets the source's file name appended. A non-empty
// Default replaces the source's folder. With KeepBare, a bare source stays unqualified. "C:a.txt"
// becomes "C:\a.txt" on both sides.
TEST(DataPaths, CompleteCopyPaths) {
    const std::string pub = "C:\\pub\\";
    const struct {
        const char *Source, *Target, *Default;
        bool KeepBare;
        const char *ExpectedSource, *ExpectedTarget;
    } cases[] = {
        {"a.txt", "b.txt", "", false, "C:\\pub\\a.txt", "C:\\pub\\b.txt"},
        {"a.txt", "D:\\out\\", "", false, "C:\\pub\\a.txt", "D:\\out\\a.txt"},
        {"C:\\in\\a.txt", "b.txt", "", false, "C:\\in\\a.txt", "C:\\in\\b.txt"},
        // A folder keeps every backslash it ends in; only a missing one is added.
        {"C:\\in\\\\a.txt", "C:\\out\\\\\\", "", false, "C:\\in\\\\a.txt", "C:\\out\\\\\\a.txt"},
        {"a.txt", "", "C:\\out\\\\", true, "a.txt", "C:\\out\\\\a.txt"},
        {"embedded:\\\\\\a.txt", "", "C:\\pub", true, "embedded:\\\\\\a.txt", "C:\\pub\\a.txt"},
        {"embedded:\\\\\\a.txt", "b.txt", "", false, "embedded:\\\\\\a.txt",
         "embedded:\\\\\\b.txt"},
        {"C:\\in\\a.txt", "b.txt", "C:\\pub\\", false, "C:\\in\\a.txt", "C:\\pub\\b.txt"},
        {"a.txt", "", "C:\\pub", true, "a.txt", "C:\\pub\\a.txt"},
        {"C:a.txt", "", "", false, "C:\\a.txt", "C:\\a.txt"},
        {"\\a.txt", "\\b\\", "", false, "\\a.txt", "\\b\\a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + " -> " + c.Target);
        const TCopyPaths p = CompleteCopyPaths(c.Source, c.Target, pub, c.Default, c.KeepBare);
        EXPECT_EQ(p.Source, c.ExpectedSource);
        EXPECT_EQ(p.Target, c.ExpectedTarget);
    }
}

// Code 0 gives an empty text, and a code without a text becomes "Unknown Error #N". In the errno
// mapping, ENOTDIR and ENAMETOOLONG share code 3, EACCES and EISDIR share 5, and ENOSPC and EFBIG
// share 101.
TEST(IOErrors, TextsAndHostCodes) {
    EXPECT_EQ(IOErrorText(0), "");
    EXPECT_EQ(IOErrorText(2), "File not found!");
    EXPECT_EQ(IOErrorText(101), "The disk is full!");
    EXPECT_EQ(IOErrorText(10001), "Unable to create temporary file!");
    EXPECT_EQ(IOErrorText(7), "Unknown Error #7");
    const struct {
        int Err;
        int Code;
    } cases[] = {{ENOENT, 2},   {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EACCES, 5}, {EISDIR, 5},
                 {ENOSPC, 101}, {EFBIG, 101}, {EROFS, 150},      {EMFILE, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(IOCodeFromErrno(c.Err), c.Code) << c.Err;
}

// Matching ignores case, and that includes the 8-bit bytes in the \xC9/\xE9 row. "*.*" also
// matches a name with no dot, while "?" needs exactly one character. The "*a*a*b" rows need
// backtracking across a long run of a's. An empty name matches "*", but an empty mask matches
// nothing.
TEST(FileMasks, WindowsMatching) {
    const struct {
        const char *Name, *Mask;
        bool Match;
    } cases[] = {
        {"Report.TXT", "*.txt", true},
        {"report.txt.bak", "*.txt", false},
        {"noext", "*.*", true},
        {"a.b", "?.?", true},
        {"ab.b", "?.?", false},
        {"\xC9T\xC9.doc", "\xE9t\xE9*", true},
        {"aaaaaaaaab", "*a*a*b", true},
        {"aaaaaaaaaa", "*a*a*b", false},
        {"", "*", true},
        {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Match) << c.Name << " ~ " << c.Mask;
}
