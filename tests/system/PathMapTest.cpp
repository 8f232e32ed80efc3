#include "system/PathMap.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace qv;

TEST(PathMap, DrivesMapToTheirRootsAndNamesMatchWithoutCase) {
    qvtest::TTempDir tmp;
    setenv("QUARVEL_DRIVE_C", (tmp / "c").c_str(), 1);
    tmp.Write("pubs/Demo Pub/Pictures/Logo.PNG", "x");

    EXPECT_EQ(MapToHostPath("C:\\WINDOWS\\system.ini"), tmp / "c/WINDOWS/system.ini");
    std::string win = HostToWindowsPath(tmp.Str()) + "\\PUBS\\demo pub\\pictures\\logo.png";
    EXPECT_EQ(MapToHostPath(win), tmp / "pubs/Demo Pub/Pictures/Logo.PNG");
    EXPECT_EQ(MapToHostPath(HostToWindowsPath(tmp.Str()) + "/pubs/new\\file.txt"),
              tmp / "pubs/new/file.txt");
    EXPECT_EQ(MapToHostPath("Z:\\"), "/");
    EXPECT_EQ(MapToHostPath("Q:\\x"), "");
    // ".." never climbs above a drive's root.
    EXPECT_EQ(MapToHostPath("C:\\..\\..\\etc\\passwd"), tmp / "c/etc/passwd");

    EXPECT_EQ(HostToWindowsPath("/home/ann/pubs"), "Z:\\home\\ann\\pubs");
    EXPECT_EQ(HostToWindowsPath(tmp / "c/WINDOWS"), "C:\\WINDOWS");
    // A sibling whose name starts like the C: folder's is not on C:.
    EXPECT_EQ(HostToWindowsPath(tmp / "cx").substr(0, 2), "Z:");

    EXPECT_EQ(WindowsDir(), "C:\\WINDOWS\\");
    EXPECT_EQ(TempDir(), "C:\\WINDOWS\\TEMP\\");
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "c/WINDOWS/TEMP"));
    // A name that is not UTF-8 on disk keeps its bytes, so it is found again.
    tmp.Write("c/caf\xE9.txt", "x");
    EXPECT_EQ(MapToHostPath("C:\\CAF\xC9.TXT"), tmp / "c/caf\xE9.txt");
    EXPECT_EQ(HostNameToAnsi("caf\xE9"), "caf\xE9");
    EXPECT_EQ(HostNameToAnsi("caf\xC3\xA9"), "caf\xE9");

    EXPECT_TRUE(IsKnownDrive("c:\\x"));
    EXPECT_TRUE(IsKnownDrive("relative"));
    EXPECT_FALSE(IsKnownDrive("D:\\"));
    unsetenv("QUARVEL_DRIVE_C");
}
