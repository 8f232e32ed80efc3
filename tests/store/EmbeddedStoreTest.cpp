/*
 * Tests TEmbeddedStore, which opens a file whose last four bytes lead to a zlib-compressed
 * directory, reads header fields and then records from it, and serves embedded files by name.
 * THandStore builds such files byte by byte, so tests can set every header field and record,
 * including damaged ones. TStoreWriter is the writer, and the last test checks that its output
 * reads back even after a prefix of other bytes. OpenStore returns 0 on success and 100 on any
 * damaged or unreadable file. LoadEmbeddedToMemory returns 1 for an unknown or hidden name and 2
 * for a record whose bytes cannot be read.
 */
#include "store/EmbeddedStore.h"
#include "StoreWriter.h"
#include "support/HandStore.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::THandStore;

namespace {

// Opens from memory with a given file name and folder. Chaining is the only option set; together
// with a .PKG name it marks the file as a package.
int Open(TEmbeddedStore& store, const std::string& bytes, const std::string& name = "pub.exe",
         bool chaining = false) {
    return store.OpenStore(MemorySource(bytes), name, "Z:\\pubs\\", {chaining});
}

// Returns the loaded bytes, or the error code in angle brackets, so success and failure both
// compare as strings.
std::string Load(TEmbeddedStore& store, const std::string& name) {
    std::string out;
    int rc = store.LoadEmbeddedToMemory(name, out);
    return rc == 0 ? out : "<" + std::to_string(rc) + ">";
}

// Repeats a 14-character phrase and shifts each character by 0 to 2 every 997 bytes. The data
// compresses well but is not a single repeated block.
std::string Patterned(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>("Quarvel pages "[i % 14] + (i / 997) % 3);
    return s;
}

} // namespace

TEST(EmbeddedStore, ReadsAHandBuiltPublicationAppendedToAnotherFile) {
    THandStore h;
    // Header fields in reading order: a reserved word, the preview byte, the start page, four path
    // strings, a type byte, two flags, width, height, colour depth and the splash picture.
    THandStore::U32(h.Dir, 0xDEADBEEF);
    THandStore::U8(h.Dir, 3); // preview with a start page
    THandStore::U32(h.Dir, 7);
    for (const char* s : {"C:\\Debug\\", "C:\\Functions\\", "C:\\Res\\", "C:\\app.ico"})
        THandStore::Str(h.Dir, s);
    THandStore::U8(h.Dir, 0); // normal
    THandStore::U8(h.Dir, 1); // single instance
    THandStore::U8(h.Dir, 1); // change resolution
    THandStore::U32(h.Dir, 800);
    THandStore::U32(h.Dir, 600);
    THandStore::U8(h.Dir, 16);
    THandStore::Str(h.Dir, "splash.bmp");

    const std::string def = "TITLE=Demo\r\nNEWPAGE=One\r\n";
    const std::string picture(1569, 'p');
    const std::string sound = Patterned(5000);
    // Three records: the definition compressed, a picture stored raw at a known offset with width,
    // height and alpha, and a sound compressed.
    h.Record("RUNTIME.PUB", 1, def, true);
    uint32_t picOffset = static_cast<uint32_t>(h.File.size());
    h.File += picture;
    h.RawRecord("C:\\Pubs\\Logo.bmp", 3, 0, picOffset, 1569, 320, 200, 1);
    h.Record("C:\\Pubs\\Sounds\\Ding.wav", 4, sound, true);

    TEmbeddedStore store;
    ASSERT_EQ(Open(store, h.Finish()), 0);
    const TStoreHeader& hdr = store.Header();
    EXPECT_EQ(hdr.Reserved, 0xDEADBEEFu);
    EXPECT_EQ(hdr.PreviewByte, 2); // 3 is kept as 2 once the start page is read
    EXPECT_TRUE(hdr.HasStartPage);
    EXPECT_EQ(hdr.StartPage, 7u);
    EXPECT_EQ(hdr.FunctionFolder, "C:\\Functions\\");
    EXPECT_EQ(hdr.IconFile, "C:\\app.ico");
    EXPECT_TRUE(hdr.SingleInstance);
    EXPECT_TRUE(hdr.ChangeResolution);
    EXPECT_EQ(hdr.ScreenWidth, 800u);
    EXPECT_EQ(hdr.ScreenHeight, 600u);
    EXPECT_EQ(hdr.ColorDepth, 16);
    EXPECT_EQ(hdr.SplashPicture, "splash.bmp");
    ASSERT_EQ(store.Records().size(), 3u);

    // Names match ignoring case.
    EXPECT_EQ(Load(store, "runtime.pub"), def);
    EXPECT_EQ(Load(store, "c:\\pubs\\logo.BMP"), picture);
    EXPECT_EQ(Load(store, "C:\\Pubs\\Sounds\\Ding.wav"), sound);
    const LibRec* logo = store.FindEmbedded("C:\\PUBS\\LOGO.BMP");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Width, 320);
    EXPECT_EQ(logo->Height, 200);
    EXPECT_TRUE(logo->Alpha);
    EXPECT_EQ(store.EmbeddedFileSize("C:\\Pubs\\Logo.bmp"), 1569);
    EXPECT_EQ(store.EmbeddedFileSize("C:\\Pubs\\Sounds\\Ding.wav"), 5000);
    // An unknown name gives a size of -1.
    EXPECT_EQ(store.EmbeddedFileSize("nothing"), -1);
}

TEST(EmbeddedStore, HeaderVariants) {
    struct TCase {
        const char* What;
        uint8_t Type;
        const char* FileName;
        bool Chaining;
        bool Package;
    };
    const TCase cases[] = {
        {"screen saver has a preview picture", 1, "a.scr", false, false},
        {"tray application has no resolution byte", 2, "a.exe", false, false},
        {"chained .PKG is a package", 0, "extra.PKG", true, true},
        {"a .pkg that is not chained is not", 0, "extra.pkg", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        THandStore h;
        THandStore::U32(h.Dir, 0);
        THandStore::U8(h.Dir, 0);
        if (!c.Package) {
            // After the type byte, type 0 has one more byte, type 2 does not, and type 1 adds a
            // preview-picture string. A package header stops after the first two fields and reads
            // as type 3.
            THandStore::U8(h.Dir, c.Type);
            THandStore::U8(h.Dir, 0);
            if (c.Type == 0)
                THandStore::U8(h.Dir, 0);
            THandStore::Str(h.Dir, "");
            if (c.Type == 1)
                THandStore::Str(h.Dir, "preview.png");
        }
        h.Record("only.txt", 8, "hello");
        TEmbeddedStore store;
        ASSERT_EQ(Open(store, h.Finish(), c.FileName, c.Chaining), 0);
        EXPECT_EQ(store.Header().IsPackage, c.Package);
        EXPECT_EQ(store.Header().PubType, c.Package ? 3 : c.Type);
        if (c.Type == 1) {
            EXPECT_EQ(store.Header().SaverPreviewPicture, "preview.png");
        }
        EXPECT_EQ(Load(store, "ONLY.TXT"), "hello");
    }
}

TEST(EmbeddedStore, LookupRules) {
    THandStore h;
    h.NormalHeader();
    h.Record("RUNTIME.PUB", 1, "TITLE=x");
    h.Record("C:\\A\\Same.txt", 8, "first");
    h.Record("c:\\a\\same.TXT", 8, "second");
    h.Record(":Functions", 8, "{functions}");
    h.Record("C:\\Authoring\\Pics\\Photo.jpg", 3, "jpeg");
    TEmbeddedStore store;
    ASSERT_EQ(Open(store, h.Finish()), 0);

    // Names that differ only in case are duplicates, and the later record replaces the earlier
    // one.
    EXPECT_EQ(Load(store, "C:\\A\\SAME.txt"), "second"); // the last record of a name wins
    EXPECT_EQ(Load(store, "C:/A/Same.txt"), "second");   // "/" retried as "\"
    // A folder part of a record's path does not match as a record.
    EXPECT_EQ(store.FindEmbedded("C:\\A"), nullptr);

    // A bare file name resolves to the full name of the record whose last path part matches
    // ignoring case. ":Functions" matches without its colon. A duplicate resolves to the later
    // record. A name with a folder part, or with no match, comes back unchanged.
    EXPECT_EQ(store.ResolveEmbeddedName("photo.JPG"), "C:\\Authoring\\Pics\\Photo.jpg");
    EXPECT_EQ(store.ResolveEmbeddedName("Functions"), ":Functions");
    EXPECT_EQ(store.ResolveEmbeddedName("same.txt"), "c:\\a\\same.TXT");
    EXPECT_EQ(store.ResolveEmbeddedName("Pics\\Photo.jpg"), "Pics\\Photo.jpg");
    EXPECT_EQ(store.ResolveEmbeddedName("none.wav"), "none.wav");

    EXPECT_NE(store.FindEmbedded("runtime.pub"), nullptr);
    store.SetHideDefinition(true); // once loaded, no action can reach the definition
    EXPECT_EQ(store.FindEmbedded("RUNTIME.PUB"), nullptr);
    EXPECT_EQ(Load(store, "Runtime.Pub"), "<1>");
    EXPECT_FALSE(store.EmbeddedFileExists("RUNTIME.PUB"));
}

TEST(EmbeddedStore, DamagedFilesGiveCode100) {
    THandStore good;
    good.NormalHeader();
    good.Record("a.txt", 8, "abc");
    const std::string ok = good.Finish();
    // Overwrites the last four bytes, little-endian, with t.
    auto withTrailer = [&](uint32_t t) {
        std::string s = ok;
        for (int i = 0; i < 4; ++i)
            s[s.size() - 4 + i] = static_cast<char>(t >> (8 * i));
        return s;
    };
    THandStore cut; // a string whose length runs past the directory
    cut.NormalHeader();
    // A string length of 200 followed by only five bytes.
    THandStore::U8(cut.Dir, 200);
    THandStore::U8(cut.Dir, 0);
    cut.Dir += "short";
    THandStore truncatedRecord; // a record missing its stored size
    truncatedRecord.NormalHeader();
    THandStore::Str(truncatedRecord.Dir, "x");
    THandStore::U8(truncatedRecord.Dir, 4);
    THandStore::U32(truncatedRecord.Dir, 0);
    THandStore::U32(truncatedRecord.Dir, 0);
    THandStore truncatedPicture; // a picture record without width, height and alpha
    truncatedPicture.NormalHeader();
    THandStore::Str(truncatedPicture.Dir, "p.png");
    THandStore::U8(truncatedPicture.Dir, 3);
    for (int i = 0; i < 3; ++i)
        THandStore::U32(truncatedPicture.Dir, 0);

    struct TCase {
        const char* What;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"empty file", ""},
        {"three bytes", "abc"},
        {"trailer beyond the file", withTrailer(0x7FFFFF00)},
        {"trailer at the very end", withTrailer(static_cast<uint32_t>(ok.size() - 213 - 4))},
        {"directory that does not inflate", good.FinishWith("this is no zlib stream", 40)},
        {"directory that inflates short", good.FinishWith(qvtest::Zlib(good.Dir), 4000)},
        {"directory size of 4 GB", good.FinishWith(qvtest::Zlib(good.Dir), 0xFFFFFFFF)},
        {"empty directory", good.FinishWith(qvtest::Zlib(""), 0)},
        {"string running past the directory", cut.Finish()},
        {"record cut short", truncatedRecord.Finish()},
        {"picture record cut short", truncatedPicture.Finish()},
        {"plain text file", std::string(5000, 'x')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TEmbeddedStore store;
        // Every kind of damage gives 100, leaves the store closed and leaves no records behind.
        EXPECT_EQ(Open(store, c.Bytes), 100);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_TRUE(store.Records().empty());
    }

    // A missing file is a read failure too.
    TEmbeddedStore store;
    EXPECT_EQ(store.OpenStore("/nonexistent/quarvel/pub.exe"), 100);
}

TEST(EmbeddedStore, ADirectoryStreamLongerThanItsSizeIsCut) {
    THandStore h;
    h.NormalHeader();
    h.Record("a.txt", 8, "abc");
    const uint32_t size = static_cast<uint32_t>(h.Dir.size());
    std::string longer = h.Dir + std::string(50, '\0');
    TEmbeddedStore store;
    // The directory inflates to more bytes than its declared size; the reader cuts it at that size
    // and still finds the one record.
    ASSERT_EQ(Open(store, h.FinishWith(qvtest::Zlib(longer), size)), 0);
    EXPECT_EQ(store.Records().size(), 1u);
}

TEST(EmbeddedStore, DamagedRecordsFailToLoad) {
    const std::string text = Patterned(3000);
    const std::string packed = qvtest::Zlib(text);
    THandStore h;
    h.NormalHeader();
    uint32_t at = static_cast<uint32_t>(h.File.size());
    h.File += packed;
    // RawRecord takes the name, kind, inflated size, offset and stored size. The records below
    // vary one of these against the same packed bytes.
    h.RawRecord("good", 8, 3000, at, static_cast<uint32_t>(packed.size()));
    h.RawRecord("inflates short", 8, 3001, at, static_cast<uint32_t>(packed.size()));
    h.RawRecord("inflates long", 8, 2999, at, static_cast<uint32_t>(packed.size()));
    h.RawRecord("not zlib", 8, 10, 0, 10);
    h.RawRecord("offset past the end", 8, 0, 0x7FFFFFF0, 10);
    h.RawRecord("negative offset", 8, 0, 0xFFFFFFF0, 10);
    h.RawRecord("stored size past the end", 8, 0, at, 0x7FFFFFF0);
    h.RawRecord("negative stored size", 8, 0, at, 0xFFFFFFFF);
    // A claimed inflated size of 0x7FFFFFFF from 20 stored bytes is refused outright.
    h.RawRecord("impossible ratio", 8, 0x7FFFFFFF, at, 20);
    h.RawRecord("empty", 8, 0, at, 0);
    TEmbeddedStore store;
    ASSERT_EQ(Open(store, h.Finish()), 0);

    EXPECT_EQ(Load(store, "good"), text);
    // A record with a stored size of 0 loads as empty rather than failing.
    EXPECT_EQ(Load(store, "empty"), "");
    for (const char* name :
         {"inflates short", "inflates long", "not zlib", "offset past the end", "negative offset",
          "stored size past the end", "negative stored size", "impossible ratio"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Load(store, name), "<2>");
    }
    EXPECT_EQ(Load(store, "missing"), "<1>");
}

TEST(EmbeddedStore, ReadEmbeddedBytesReadsStoredBytes) {
    THandStore h;
    h.NormalHeader();
    h.Record("raw.bin", 13, "0123456789");
    h.RawRecord("beyond", 13, 0, 0x7FFFFF00, 50);
    TEmbeddedStore store;
    ASSERT_EQ(Open(store, h.Finish()), 0);
    char buf[16] = {};
    // ReadEmbeddedBytes copies stored bytes from an offset and returns the count. The count is
    // short near the end and 0 at or past it. It returns -2 for an unknown name and -100 when the
    // bytes lie outside the file.
    EXPECT_EQ(store.ReadEmbeddedBytes("RAW.BIN", 3, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(store.ReadEmbeddedBytes("raw.bin", 7, buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(store.ReadEmbeddedBytes("raw.bin", 10, buf, 16), 0);
    EXPECT_EQ(store.ReadEmbeddedBytes("raw.bin", 11, buf, 16), 0);
    EXPECT_EQ(store.ReadEmbeddedBytes("none", 0, buf, 16), -2);
    EXPECT_EQ(store.ReadEmbeddedBytes("beyond", 0, buf, 16), -100);
}

TEST(EmbeddedStore, ReadsWhatTheWriterWrites) {
    TStoreHeader header;
    header.PubType = kPubScreenSaver;
    header.SaverPreviewPicture = "p.png";
    header.SplashPicture = "s.png";
    TStoreWriter writer(header);
    const std::string random = [] {
        std::string s;
        uint32_t x = 12345;
        for (int i = 0; i < 4096; ++i)
            s += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        return s;
    }();
    writer.Add("RUNTIME.PUB", kKindDefinition, "TITLE=W\r\n");
    // The writer keeps incompressible data stored and compresses data that shrinks.
    writer.Add("noise.bin", kKindData, random);           // incompressible: stored
    writer.Add("text.txt", kKindData, Patterned(100000)); // compressible: compressed
    writer.Add("p.png", kKindPicture, "png", TCompression::Never, 16, 9, true);
    const std::string prefix(12345, 'R');

    TEmbeddedStore store;
    // Build is given the prefix length, so record offsets count from the start of the whole file.
    ASSERT_EQ(Open(store, prefix + writer.Build(static_cast<int64_t>(prefix.size())), "a.scr"), 0);
    EXPECT_EQ(store.Header().PubType, kPubScreenSaver);
    EXPECT_EQ(store.Header().SaverPreviewPicture, "p.png");
    EXPECT_EQ(store.Header().SplashPicture, "s.png");
    EXPECT_FALSE(store.FindEmbedded("noise.bin")->IsCompressed());
    EXPECT_TRUE(store.FindEmbedded("text.txt")->IsCompressed());
    EXPECT_EQ(Load(store, "noise.bin"), random);
    EXPECT_EQ(Load(store, "text.txt"), Patterned(100000));
    const LibRec* p = store.FindEmbedded("P.PNG");
    EXPECT_EQ(p->Width, 16);
    EXPECT_EQ(p->Height, 9);
    EXPECT_TRUE(p->Alpha);
    EXPECT_GE(p->Offset, 12345);
}
