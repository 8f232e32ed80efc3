/*
 * Runs TEmbeddedStore end to end over hand-built publications written into a temporary folder.
 * Each test builds a store image with THandStore, opens it through the fixture and sets extraction
 * options. It then checks what lands on disk and what the store reports. Drive C: is redirected
 * into the temporary folder through an environment variable, so the Windows-style paths the store
 * produces map to files the test can read back. TRecordingHost stands in for the host and keeps
 * each font and plugin call it receives, so tests can compare arguments and order afterwards.
 */
#include "common/TextUtils.h"
#include "store/EmbeddedStore.h"
#include "support/HandStore.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace qv;
using qvtest::THandStore;
namespace fs = std::filesystem;

namespace {

// Host stub that reports success for every request and only records it. Installed and Uninstalled
// keep font paths in call order, and FontChanges counts notifications. Plugins and Extracted grow
// together, so index i of each describes the same LoadPlugin call.
class TRecordingHost : public IStoreHost {
public:
    std::vector<std::string> Installed, Uninstalled, Plugins;
    int FontChanges = 0;
    bool InstallFont(const std::string& path) override {
        Installed.push_back(path);
        return true;
    }
    void UninstallFont(const std::string& path) override { Uninstalled.push_back(path); }
    void FontsChanged() override { ++FontChanges; }
    void LoadPlugin(const std::string& path, bool extracted) override {
        Plugins.push_back(path);
        Extracted.push_back(extracted);
    }
    // Kept parallel to Plugins. FontsAndPlugins compares it as a whole vector, so each LoadPlugin
    // call must append to both.
    std::vector<bool> Extracted;
};

// A publication in <tmp>/pub/demo.exe, drive C: in <tmp>/c.
class Extraction : public ::testing::Test {
protected:
    qvtest::TTempDir Tmp;
    std::string PubWin;

    void SetUp() override {
        // Set before any store is opened, so every C: path the store resolves lands under <tmp>/c.
        // TearDown removes it so the redirection does not reach later tests.
        setenv("QUARVEL_DRIVE_C", (Tmp / "c").c_str(), 1);
        fs::create_directories(Tmp / "pub");
        // Keeps a trailing backslash because PubFolder() is compared against it whole, and tests
        // append bare file names to it.
        PubWin = HostToWindowsPath(Tmp / "pub") + "\\";
    }
    void TearDown() override { unsetenv("QUARVEL_DRIVE_C"); }

    // Writes the finished image as the publication and opens it. A failing ASSERT here returns
    // only from this helper, not from the calling test.
    void OpenWith(TEmbeddedStore& store, THandStore& h) {
        Tmp.Write("pub/demo.exe", h.Finish());
        ASSERT_EQ(store.OpenStore(Tmp / "pub/demo.exe"), 0);
        ASSERT_TRUE(SameTextLocale(store.PubFolder(), PubWin)) << store.PubFolder();
    }
    // Windows form of <tmp>/out, the folder the tests pass as the custom extraction folder.
    std::string Out() { return HostToWindowsPath(Tmp / "out"); }
};

} // namespace

// A record is written once and then reused. A file already on disk counts as found without being
// overwritten. Delete-at-close removes only what the store itself wrote.
TEST_F(Extraction, WritesOnceKeepsExistingFilesAndDeletesItsOwnAtClose) {
    THandStore h;
    h.NormalHeader();
    h.Record("C:\\Authoring\\Sounds\\Ding.wav", 4, std::string(3000, 'd'), true);
    h.Record("C:\\Authoring\\Keep.txt", 8, "new");
    TEmbeddedStore store;
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir | kExtractDeleteAtClose, Out());
    Tmp.Write("out/keep.txt", "old"); // already there: reused, never deleted

    // Looked up in lower case although the record is stored in mixed case. The first extraction
    // reports 1 and writes the 3000 decompressed bytes under the record's own file name.
    TExtractResult ding =
        store.ExtractEmbedded(*store.FindEmbedded("c:\\authoring\\sounds\\ding.wav"), false);
    EXPECT_EQ(ding.Result, 1);
    EXPECT_TRUE(SameTextLocale(ding.Path, Out() + "\\Ding.wav")) << ding.Path;
    EXPECT_EQ(Tmp.Read("out/Ding.wav"), std::string(3000, 'd'));
    // A second extraction of the same record, found by its original spelling, reports 2 instead of
    // 1.
    EXPECT_EQ(
        store.ExtractEmbedded(*store.FindEmbedded("C:\\Authoring\\Sounds\\Ding.wav"), false).Result,
        2);

    // keep.txt already sits in the folder, so the Keep.txt record resolves to it with result 2,
    // although the two differ in case; the old contents stay.
    TResolveResult keep = store.ResolveFilePath("C:\\Authoring\\Keep.txt");
    EXPECT_EQ(keep.Result, 2);
    EXPECT_EQ(Tmp.Read("out/keep.txt"), "old");

    // With the delete-at-close bit set, closing removes Ding.wav, which the store wrote, but
    // leaves keep.txt, which it only found.
    store.CloseStore(true);
    EXPECT_FALSE(fs::exists(Tmp / "out/Ding.wav"));
    EXPECT_EQ(Tmp.Read("out/keep.txt"), "old");
}

TEST_F(Extraction, WithoutBit128ExtractedFilesStay) {
    THandStore h;
    h.NormalHeader();
    h.Record("a.txt", 8, "a");
    TEmbeddedStore store;
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir, Out());
    EXPECT_EQ(store.ResolveFilePath("a.txt").Result, 1);
    store.CloseStore(true);
    EXPECT_EQ(Tmp.Read("out/a.txt"), "a");
}

// Only the last component of a record name is used, inside a nested folder the store has to
// create. Names whose last component is empty, "." or ".." are refused with result 100 and error
// 3, and write nothing.
TEST_F(Extraction, RecordNamesNeverLeaveTheFolder) {
    THandStore h;
    h.NormalHeader();
    h.Record("..\\..\\escape.txt", 8, "1");
    h.Record("../../../tmp/slash.txt", 8, "2");
    h.Record("C:\\dir\\", 8, "3");
    h.Record("a\\..", 8, "4");
    h.Record(".", 8, "5");
    h.Record("", 8, "6");
    TEmbeddedStore store;
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir, Out() + "\\deep\\er");

    // Both separators count: the backslash and the forward-slash traversals each end up as a plain
    // file in out/deep/er.
    EXPECT_EQ(store.ExtractEmbedded(*store.FindEmbedded("..\\..\\escape.txt"), false).Result, 1);
    EXPECT_EQ(Tmp.Read("out/deep/er/escape.txt"), "1");
    EXPECT_EQ(store.ExtractEmbedded(*store.FindEmbedded("../../../tmp/slash.txt"), false).Result,
              1);
    EXPECT_EQ(Tmp.Read("out/deep/er/slash.txt"), "2");
    for (const char* name : {"C:\\dir\\", "a\\..", ".", ""}) {
        SCOPED_TRACE(name);
        TExtractResult r = store.ExtractEmbedded(*store.FindEmbedded(name), false);
        EXPECT_EQ(r.Result, 100);
        EXPECT_EQ(r.Error, 3);
    }
    // Counts every regular file under the temporary folder to prove nothing was written elsewhere:
    // the publication plus escape.txt and slash.txt make 3.
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(Tmp.Str()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 3u); // the publication and the two good extractions
}

// With the unique flag, each extraction of the same record gets a new name. The name is eight
// upper-case hex digits followed by the record's extension in its original case, 12 characters in
// all for ".TTF".
TEST_F(Extraction, UniqueNamesAreEightHexDigitsWithTheExtension) {
    THandStore h;
    h.NormalHeader();
    h.Record("C:\\Fonts\\Sans.TTF", 6, "font");
    TEmbeddedStore store;
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir, Out());
    LibRec& rec = *store.FindEmbedded("C:\\Fonts\\Sans.TTF");
    TExtractResult a = store.ExtractEmbedded(rec, true);
    TExtractResult b = store.ExtractEmbedded(rec, true);
    ASSERT_EQ(a.Result, 1);
    ASSERT_EQ(b.Result, 1);
    EXPECT_NE(a.Path, b.Path);
    std::string name = a.Path.substr(a.Path.rfind('\\') + 1);
    ASSERT_EQ(name.size(), 12u) << name;
    EXPECT_EQ(name.substr(8), ".TTF");
    // A result of 8 means the first eight characters are all upper-case hex digits and the ninth
    // is not.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), 8u);
}

TEST_F(Extraction, FolderRules) {
    THandStore h;
    h.NormalHeader();
    TEmbeddedStore store;
    OpenWith(store, h);
    struct TCase {
        int Op;
        std::string Dir;
        std::string Want;
    };
    const TCase cases[] = {
        {132, "", "C:\\WINDOWS\\TEMP\\"},
        {2 | 4, "", "C:\\WINDOWS\\"}, // the Windows folder is tried first
        {4 | 1, "", "C:\\WINDOWS\\TEMP\\"},
        {1 | 8, Out(), PubWin},
        {8, Out() + "\\made\\here", Out() + "\\made\\here\\"},
        {8, "", "C:\\WINDOWS\\TEMP\\"},
        {8, "Q:\\no such drive", "C:\\WINDOWS\\TEMP\\"},
        {0, "", "C:\\WINDOWS\\TEMP\\"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Op) + " " + c.Dir);
        store.SetExtractOptions(c.Op, c.Dir);
        EXPECT_TRUE(SameTextLocale(store.ExtractFolder(), c.Want)) << store.ExtractFolder();
        // The chosen folder must exist on the host by the time ExtractFolder() returns, including
        // the "made\here" folder that did not exist before.
        EXPECT_TRUE(fs::is_directory(MapToHostPath(store.ExtractFolder())));
    }
}

TEST_F(Extraction, ResolveFilePathFindsEmbeddedThenDiskFiles) {
    THandStore h;
    h.NormalHeader();
    h.Record("C:\\Authoring\\Embedded.wav", 4, "e");
    TEmbeddedStore store;
    Tmp.Write("pub/media/b/clip.avi", "deep");
    Tmp.Write("pub/media/a/.hidden/clip.avi", "hidden");
    Tmp.Write("pub/top.txt", "top");
    Tmp.Write("elsewhere/own.txt", "own");
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir, Out());

    // Forward slashes match a record stored with backslashes. Result 1 means it was extracted into
    // out.
    TResolveResult e = store.ResolveFilePath("C:/Authoring/Embedded.wav");
    EXPECT_EQ(e.Result, 1);
    EXPECT_EQ(Tmp.Read("out/Embedded.wav"), "e");

    // Result 2 marks a file found on disk. The returned path keeps the caller's spelling TOP.TXT
    // rather than the name on disk.
    TResolveResult inPub = store.ResolveFilePath(PubWin + "TOP.TXT");
    EXPECT_EQ(inPub.Result, 2);
    EXPECT_EQ(inPub.Path, PubWin + "TOP.TXT");

    // Found by file name in the subfolders, skipping hidden folders.
    TResolveResult deep = store.ResolveFilePath("C:\\Authoring\\Media\\Clip.AVI");
    // media/a/.hidden/clip.avi also exists but lies inside a dot folder, so only media/b/clip.avi
    // is found.
    EXPECT_EQ(deep.Result, 2);
    EXPECT_TRUE(SameTextLocale(deep.Path, PubWin + "media\\b\\clip.avi")) << deep.Path;

    // An absolute path outside the publication that exists on disk also resolves with result 2.
    std::string own = HostToWindowsPath(Tmp / "elsewhere/own.txt");
    EXPECT_EQ(store.ResolveFilePath(own).Result, 2);

    // A name found neither among the records nor on disk gives result 0 with error 2.
    TResolveResult missing = store.ResolveFilePath("C:\\nowhere\\gone.wav");
    EXPECT_EQ(missing.Result, 0);
    EXPECT_EQ(missing.Error, 2);
}

// ExtractToPath answers with an error message, which is empty on success. Lookup ignores case, as
// "c:\a\cursor.cur" shows.
TEST_F(Extraction, ExtractToPathAndDeleteExtracted) {
    THandStore h;
    h.NormalHeader();
    h.Record("C:\\A\\Cursor.cur", 13, std::string(700, 'c'), true);
    h.RawRecord("C:\\A\\Broken.cur", 13, 5000, 0, 100); // claims a zlib stream that is not there
    TEmbeddedStore store;
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir, Out());

    std::string target = HostToWindowsPath(Tmp / "copy.cur");
    EXPECT_EQ(store.ExtractToPath("c:\\a\\cursor.cur", target), "");
    EXPECT_EQ(Tmp.Read("copy.cur"), std::string(700, 'c'));
    // A damaged record leaves the file it would have replaced as it was.
    EXPECT_EQ(store.ExtractToPath("C:\\A\\Broken.cur", target),
              "Disk read error! File may be damaged.");
    EXPECT_EQ(Tmp.Read("copy.cur"), std::string(700, 'c'));
    // After the failed write, no name containing ".qv-" may remain in the temporary folder.
    for (const auto& entry : fs::directory_iterator(Tmp.Str()))
        EXPECT_EQ(entry.path().filename().string().find(".qv-"), std::string::npos);
    EXPECT_EQ(store.ExtractToPath("missing", target), "File does not exist.");
    // A target whose folder does not exist yields a non-empty message; its wording is not checked.
    EXPECT_NE(store.ExtractToPath("C:\\A\\Cursor.cur", HostToWindowsPath(Tmp / "no/such/dir/x")),
              "");

    // DeleteExtracted removes the file that ResolveFilePath wrote and clears the record's
    // Extracted flag.
    EXPECT_EQ(store.ResolveFilePath("C:\\A\\Cursor.cur").Result, 1);
    EXPECT_TRUE(fs::exists(Tmp / "out/Cursor.cur"));
    store.DeleteExtracted("C:\\A\\Cursor.cur");
    EXPECT_FALSE(fs::exists(Tmp / "out/Cursor.cur"));
    EXPECT_FALSE(store.FindEmbedded("C:\\A\\Cursor.cur")->Extracted);
}

// Two records share the font's name. The kind 6 one is handed to the host by InstallFonts. The
// kind 8 one becomes visible under that name once the font takes its extracted path as its name.
TEST_F(Extraction, FontsAndPlugins) {
    THandStore h;
    h.NormalHeader();
    h.Record("C:\\Fonts\\Sans.ttf", 8, "shadowed by the font");
    h.Record("C:\\Fonts\\Sans.ttf", 6, "font bytes");
    h.Record("C:\\Plug\\helper.dat", 11, "support");
    h.Record("C:\\Plug\\empty.dat", 11, "");
    h.Record("C:\\Plug\\tools.so", 10, "elf");
    h.RawRecord("C:\\Plug\\outside.so", 16, 0, 0, 0); // not embedded: from the publication folder
    TRecordingHost host;
    TEmbeddedStore store;
    store.SetHost(&host);
    OpenWith(store, h);
    store.SetExtractOptions(kExtractCustomDir, Out());

    store.InstallFonts();
    // One InstallFont call and a single FontsChanged notification for the one font.
    ASSERT_EQ(host.Installed.size(), 1u);
    EXPECT_EQ(host.FontChanges, 1);
    // The font's name became its path, so the record it shadowed shows again.
    EXPECT_EQ(store.FindEmbedded("C:\\Fonts\\Sans.ttf")->Kind, kKindTextResource);
    EXPECT_NE(store.FindEmbedded(host.Installed[0]), nullptr);
    EXPECT_EQ(Tmp.Read("out/" + host.Installed[0].substr(host.Installed[0].rfind('\\') + 1)),
              "font bytes");

    // Kind 11 records are written to the extraction folder unless they are empty. The kind 10
    // library and the kind 16 record reach LoadPlugin in that order, with extracted true and then
    // false.
    store.ExtractPlugins();
    EXPECT_EQ(Tmp.Read("out/helper.dat"), "support");
    EXPECT_FALSE(fs::exists(Tmp / "out/empty.dat"));
    ASSERT_EQ(host.Plugins.size(), 2u);
    EXPECT_NE(host.Plugins[0].find(".so"), std::string::npos);
    // A library is written to a folder of its own that only this user may
    // enter, never to the extraction folder, and goes with the store.
    const std::string library = MapToHostPath(host.Plugins[0]);
    std::ifstream in(library, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "elf");
    const fs::path privateDir = fs::path(library).parent_path();
    // Masked to the permission bits, so only owner read, write and execute may remain.
    EXPECT_EQ(fs::status(privateDir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(SameTextLocale(host.Plugins[1], PubWin + "outside.so"));
    EXPECT_EQ(host.Extracted, (std::vector<bool>{true, false}));

    // Fonts are uninstalled and deleted at close even when nothing else is.
    std::string fontHost = MapToHostPath(host.Installed[0]);
    // CloseStore(false) still uninstalls each installed font in the same order and sends a second
    // FontsChanged. It deletes the font file and the private library folder, while helper.dat
    // stays.
    store.CloseStore(false);
    EXPECT_EQ(host.Uninstalled, host.Installed);
    EXPECT_EQ(host.FontChanges, 2);
    EXPECT_FALSE(fs::exists(fontHost));
    EXPECT_TRUE(fs::exists(Tmp / "out/helper.dat"));
    EXPECT_FALSE(fs::exists(privateDir));
}

// A preview publication. The header is written field by field because NormalHeader writes 0 for
// the preview byte; here it is 1, followed by four empty strings, three zero bytes and one more
// empty string.
TEST_F(Extraction, PreviewRunsMapEmbeddedNamesToDiskFiles) {
    THandStore h;
    THandStore::U32(h.Dir, 0);
    THandStore::U8(h.Dir, 1); // preview
    for (int i = 0; i < 4; ++i)
        THandStore::Str(h.Dir, "");
    THandStore::U8(h.Dir, 0);
    THandStore::U8(h.Dir, 0);
    THandStore::U8(h.Dir, 0);
    THandStore::Str(h.Dir, "");
    h.Record("embedded:\\\\\\inside.txt", 8, "stored");
    TEmbeddedStore store;
    OpenWith(store, h);
    Tmp.Write("disk/mapped.txt", "12345");
    // The map is keyed by bare file name. The second entry differs only in case and is ignored:
    // the size of 5 comes from the first entry's file.
    store.SetEmbeddedFilesMap({{"Mapped.txt", HostToWindowsPath(Tmp / "disk/mapped.txt")},
                               {"mapped.txt", "C:\\ignored\\duplicate.txt"}});
    EXPECT_TRUE(store.EmbeddedFileExists("EMBEDDED:\\\\\\mapped.TXT"));
    EXPECT_EQ(store.EmbeddedFileSize("embedded:\\\\\\mapped.txt"), 5);
    EXPECT_FALSE(store.EmbeddedFileExists("embedded:\\\\\\inside.txt")); // not in the list
    // A name without the prefix is not found through the map.
    EXPECT_TRUE(store.EmbeddedFileExists("other.txt") == false);
}
