// Copying, deleting, creating and listing, on a temporary folder.
#include "system/FileOps.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"
#include "system/IOErrors.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;

// The 300000 bytes come from i * 7 cut to a char, so every byte value recurs throughout the file.
TEST(FileOps, CopyKeepsBytesAndTime) {
    qvtest::TTempDir tmp;
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 7);
    tmp.Write("in/src.bin", bytes);
    // UTIME_OMIT leaves the access time alone while the modification time is set to 1000000000 s
    // and 5000 ns; the source is then made read-only.
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 5000}};
    ::utimensat(AT_FDCWD, (tmp / "in/src.bin").c_str(), old, 0);
    ::chmod((tmp / "in/src.bin").c_str(), 0444);

    ASSERT_EQ(CopyFileBytes(tmp / "in/src.bin", tmp / "in/copy.bin"), 0);
    EXPECT_EQ(tmp.Read("in/copy.bin"), bytes);
    struct stat st {};
    ::stat((tmp / "in/copy.bin").c_str(), &st);
    // The copy carries the source's modification time, checked here to the second.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_TRUE(st.st_mode & S_IWUSR); // the copy is not read-only

    // Overwriting an existing copy, and through a link to it.
    tmp.Write("in/other.bin", "short");
    ::symlink((tmp / "in/other.bin").c_str(), (tmp / "in/link.bin").c_str());
    // Copying onto a symlink writes through to the file it points at. lstat, which does not follow
    // links, confirms that link.bin is still a link.
    ASSERT_EQ(CopyFileBytes(tmp / "in/src.bin", tmp / "in/link.bin"), 0);
    EXPECT_EQ(tmp.Read("in/other.bin"), bytes);
    struct stat link {};
    ::lstat((tmp / "in/link.bin").c_str(), &link);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST(FileOps, CopyRefusals) {
    qvtest::TTempDir tmp;
    tmp.Write("a.txt", "source");
    tmp.Write("b.txt", "target");
    ::link((tmp / "a.txt").c_str(), (tmp / "same.txt").c_str());

    // same.txt is a hard link to a.txt, so this copy is refused as a copy onto itself even though
    // the names differ; the read below shows the source kept its bytes.
    EXPECT_EQ(CopyFileBytes(tmp / "a.txt", tmp / "same.txt"), kCopyOntoItself);
    EXPECT_EQ(CopyFileBytes(tmp / "a.txt", tmp / "a.txt"), kCopyOntoItself);
    EXPECT_EQ(tmp.Read("a.txt"), "source");
    // A missing file in an existing folder reports "file not found", and a missing source folder
    // reports "path not found". A missing target folder, or a folder given as source or target,
    // reports access denied.
    EXPECT_EQ(CopyFileBytes(tmp / "none.txt", tmp / "c.txt"), kIOFileNotFound);
    EXPECT_EQ(CopyFileBytes(tmp / "none/a.txt", tmp / "c.txt"), kIOPathNotFound);
    EXPECT_EQ(CopyFileBytes(tmp / "a.txt", tmp / "none/c.txt"), kIOAccessDenied);
    EXPECT_EQ(CopyFileBytes(tmp.Str(), tmp / "c.txt"), kIOAccessDenied);
    EXPECT_EQ(CopyFileBytes(tmp / "a.txt", tmp.Str()), kIOAccessDenied);
    // A read-only target stays as it is.
    ::chmod(tmp.Str().c_str(), 0777);
    ::chmod((tmp / "b.txt").c_str(), 0444);
    // The folder is opened to everyone first, so the child that AsUnprivileged runs as another
    // user can reach b.txt. Run as root without that, the 0444 mode would not stop the write.
    EXPECT_TRUE(qvtest::AsUnprivileged(
        [&] { return CopyFileBytes(tmp / "a.txt", tmp / "b.txt") == kIOAccessDenied; }));
    EXPECT_EQ(tmp.Read("b.txt"), "target");
}

TEST(FileOps, EraseAndFolders) {
    qvtest::TTempDir tmp;
    tmp.Write("ro.txt", "x");
    ::chmod((tmp / "ro.txt").c_str(), 0444);
    // A read-only file is still erased. Erasing it a second time reports "file not found", and a
    // folder cannot be erased.
    EXPECT_EQ(EraseFile(tmp / "ro.txt"), 0);
    EXPECT_FALSE(IsFile(tmp / "ro.txt"));
    EXPECT_EQ(EraseFile(tmp / "ro.txt"), kIOFileNotFound);
    EXPECT_EQ(EraseFile(tmp.Str()), kIOAccessDenied);

    // Every missing level is created, and a trailing slash is accepted; repeating the call on an
    // existing folder also returns 0.
    EXPECT_EQ(MakeFolders(tmp / "a/b/c/"), 0);
    EXPECT_TRUE(IsFolder(tmp / "a/b/c"));
    EXPECT_EQ(MakeFolders(tmp / "a/b/c"), 0);
    tmp.Write("file", "x");
    // A file in the middle of the path, an over-long 300-character component and an empty path all
    // report "path not found".
    EXPECT_EQ(MakeFolders(tmp / "file/sub"), kIOPathNotFound);
    EXPECT_EQ(MakeFolders(tmp / std::string(300, 'n')), kIOPathNotFound);
    EXPECT_EQ(MakeFolders(""), kIOPathNotFound);

    int64_t size = -1;
    EXPECT_EQ(FileSizeOf(tmp / "file", size), 0);
    EXPECT_EQ(size, 1);
    // A folder has no file size and reports "file not found", while a missing parent folder
    // reports "path not found".
    EXPECT_EQ(FileSizeOf(tmp / "a", size), kIOFileNotFound);
    EXPECT_EQ(FileSizeOf(tmp / "gone/x", size), kIOPathNotFound);
}

TEST(FileOps, ListFolderAndEightBitNames) {
    qvtest::TTempDir tmp;
    // Mapping drive C: onto the temporary folder lets the path conversions below be checked
    // against real files; the variable is removed at the end because it stays set for the rest of
    // the process.
    setenv("QUARVEL_DRIVE_C", tmp.Str().c_str(), 1);
    tmp.Write("d/b.TXT", "");
    tmp.Write("d/a.txt", "");
    tmp.Write("d/c.doc", "");
    tmp.Write("d/Sub.txt/x", "");
    tmp.Write("d/caf\xE9.txt", "latin"); // a name that is not UTF-8 on disk
    tmp.Write("d/na\xC3\xAFve.txt", "utf8");

    std::vector<std::string> names;
    // With default options, only files matching the mask are listed, case-insensitively and in
    // case-insensitive order. The on-disk 8-bit name comes back unchanged. The UTF-8 name comes
    // back with its two-byte character as one byte.
    ASSERT_EQ(ListFolder(tmp / "d", "*.txt", {}, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.TXT", "caf\xE9.txt", "na\xEFve.txt"}));
    // Going by the results, the second flag lists folders and the first lists files: here only the
    // folder Sub.txt appears. The third flag drops extensions, as the "*" listing shows.
    ASSERT_EQ(ListFolder(tmp / "d", "*.txt", {false, true, false}, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"Sub.txt"});
    ASSERT_EQ(ListFolder(tmp / "d", "*", {true, true, true}, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "caf\xE9", "na\xEFve", "Sub"}));
    // A missing folder reports "file not found" and leaves names cleared. A file given as the
    // folder reports "path not found".
    EXPECT_EQ(ListFolder(tmp / "none", "*", {}, names), kIOFileNotFound);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ListFolder(tmp / "d/a.txt", "*", {}, names), kIOPathNotFound);

    // Both listed names lead back to their files.
    EXPECT_EQ(MapToHostPath("C:\\D\\CAF\xC9.TXT"), tmp / "d/caf\xE9.txt");
    // Lookup ignores case, 8-bit case included, and the one-byte form of a name finds its UTF-8
    // file on disk. HostToWindowsPath gives the stored 8-bit name back under C:.
    EXPECT_EQ(MapToHostPath("C:\\d\\na\xEFve.txt"), tmp / "d/na\xC3\xAFve.txt");
    EXPECT_EQ(HostToWindowsPath(tmp / "d/caf\xE9.txt"), "C:\\d\\caf\xE9.txt");
    unsetenv("QUARVEL_DRIVE_C");
}

// A device that is full, and a write that takes nothing at all, both end the
// loop with "disk full" instead of trying again for ever; short writes and
// interruptions are carried on from where they stopped.
TEST(FileOps, WriteAllBytesEndsOnAFullDiskAndGoesOnAfterShortWrites) {
    int error = 0;
    // Every write to /dev/full fails with ENOSPC. Where the device cannot be opened, this part is
    // skipped.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        EXPECT_FALSE(WriteAllBytes(full, "abc", error));
        EXPECT_EQ(error, kIODiskFull);
        ::close(full);
    }

    int calls = 0;
    error = 0;
    // The write hook reports 0 bytes written. A single call must end the loop as "disk full"
    // (calls == 1); the cap of 100 only stops a looping writer.
    EXPECT_FALSE(WriteAllBytes(1, "abc", error, [&](int, const void*, size_t) -> ssize_t {
        return ++calls > 100 ? -1 : 0;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error, kIODiskFull);

    std::string written;
    calls = 0;
    // Odd calls fail with EINTR and even calls write one byte, so the six bytes take twelve calls.
    // Each retry must resume at the next unwritten byte for written to come out as "abcdef".
    EXPECT_TRUE(WriteAllBytes(1, "abcdef", error, [&](int, const void* data, size_t) -> ssize_t {
        if (++calls % 2) {
            errno = EINTR;
            return -1;
        }
        written += *static_cast<const char*>(data);
        return 1;
    }));
    EXPECT_EQ(written, "abcdef");
}
