/*
 * Exercises the qvpack compiler from three sides: NormaliseDefinition's text conversion,
 * CompilePublication's discovery of files through a definition and a publication.files list, and
 * the qvpack command line run as a child process. Each test writes a source folder into a
 * temporary directory and compiles it. It then opens the result with TEmbeddedStore, or runs
 * qvpack on it, and checks record names, kinds, picture facts, errors and warnings. The command
 * line test needs QVPACK_PATH to name a built qvpack binary.
 */
#include "Compiler.h"
#include "store/EmbeddedStore.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qv;

namespace {

// A 3 x 2 PNG header with an alpha channel; the probe reads no further.
const std::string kPng =
    std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x02\x08\x06", 26);

// Runs a command through the shell with stderr merged into stdout and returns everything it
// printed; when status is given it receives the exit code taken from pclose's result with
// WEXITSTATUS.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 512> buf{};
    // fread returns 0 at end of stream, which ends the loop; each pass appends only the n bytes
    // actually read.
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    int rc = pclose(pipe);
    if (status)
        *status = WEXITSTATUS(rc);
    return out;
}

// A failed load yields "<missing>" rather than an empty string, so an absent record shows up
// plainly in an EXPECT_EQ message.
std::string LoadRecord(TEmbeddedStore& store, const std::string& name) {
    std::string data;
    return store.LoadEmbeddedToMemory(name, data) == 0 ? data : "<missing>";
}

} // namespace

// The input mixes LF and CR LF line ends and carries UTF-8 text. The output uses CR LF throughout
// and the UTF-8 pilcrow becomes the single byte 0xB6. The last line, which has no newline, gets
// none added.
TEST(Compiler, DefinitionBecomes8BitWithCrLfAndActionSeparators) {
    EXPECT_EQ(NormaliseDefinition("TITLE=Caf\xC3\xA9\nA=x\xC2\xB6y\r\nB=z"),
              "TITLE=Caf\xE9\r\nA=x\xB6y\r\nB=z");
    // Already 8-bit text is kept byte for byte.
    EXPECT_EQ(NormaliseDefinition("A=x\xB6y\r\n"), "A=x\xB6y\r\n");
}

// The definition and the folder spell names in different case, such as "Pictures\\Back.PNG"
// against pictures/back.png; records keep the definition's spelling.
TEST(Compiler, EmbedsEveryFileTheDefinitionUses) {
    qvtest::TTempDir src;
    src.Write("publication.pub",
              "TITLE=Test\n"
              "NEWPAGE=One\n"
              "PAGEWALLPAPER=Pictures\\Back.PNG\n"
              "PGENTERACTION=PlaySound \"sounds\\ding.wav\"\xC2\xB6SetVar \"x\" \"1.5\"\n"
              "OBJECTTYPE=4\n"
              "FILENAME=C:\\Authoring\\Elsewhere\\logo.png\n"
              "OBJECTTYPE=14\n"
              "FILENAME=http://example.invalid/page.html\n");
    src.Write("pictures/back.png", kPng);
    src.Write("art/logo.png", kPng);
    src.Write("sounds/Ding.wav", "RIFF....WAVE");
    src.Write("fonts/Sans.ttf", "font");
    src.Write("funcs.txt", "{Quarvel Function}");
    src.Write("unused.txt", "not named anywhere");
    // Covers every publication.files form: a comment, a plain path, ":name | path" for a text
    // resource, and "path | kind", where "program" overrides the default kind for .txt.
    src.Write("publication.files",
              "# extra files\nfonts/Sans.ttf\n:Helpers | funcs.txt\nunused.txt | program\n");

    TStoreWriter writer = CompilePublication(src.Str(), {});
    TEmbeddedStore store;
    // Build(0) because no runtime precedes the store, so record offsets start at zero.
    ASSERT_EQ(store.OpenStore(MemorySource(writer.Build(0)), "t.qvp", "", {}), 0);

    EXPECT_EQ(store.FindEmbedded("RUNTIME.PUB")->Kind, kKindDefinition);
    EXPECT_NE(LoadRecord(store, "RUNTIME.PUB").find("PlaySound \"sounds\\ding.wav\"\xB6SetVar"),
              std::string::npos);
    const LibRec* back = store.FindEmbedded("Pictures\\Back.PNG");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kind, kKindPicture);
    EXPECT_EQ(back->Width, 3);
    EXPECT_EQ(back->Height, 2);
    EXPECT_TRUE(back->Alpha);
    // An author's full path finds the file by its name anywhere in the folder.
    EXPECT_EQ(LoadRecord(store, "C:\\Authoring\\Elsewhere\\logo.png"), kPng);
    EXPECT_EQ(store.FindEmbedded("sounds\\ding.wav")->Kind, kKindSound);
    EXPECT_EQ(store.FindEmbedded("fonts/Sans.ttf")->Kind, kKindFont);
    EXPECT_EQ(store.FindEmbedded(":Helpers")->Kind, kKindTextResource);
    EXPECT_EQ(LoadRecord(store, ":Helpers"), "{Quarvel Function}");
    EXPECT_EQ(store.FindEmbedded("unused.txt")->Kind, kKindProgram);
    // The seven records are RUNTIME.PUB, Back.PNG, logo.png, ding.wav, Sans.ttf, :Helpers and
    // unused.txt.
    EXPECT_EQ(store.Records().size(), 7u); // the URL and "1.5" are not files
}

TEST(Compiler, AMissingFileNamesTheFileAndTheLine) {
    qvtest::TTempDir src;
    src.Write("publication.pub", "TITLE=Test\nNEWPAGE=One\nPAGEWALLPAPER=gone.bmp\n");
    try {
        CompilePublication(src.Str(), {});
        FAIL() << "compiled with a missing file";
    } catch (const ECompileError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("publication.pub:3"), std::string::npos) << what;
        EXPECT_NE(what.find("gone.bmp"), std::string::npos) << what;
    }
    qvtest::TTempDir empty;
    EXPECT_THROW(CompilePublication(empty.Str(), {}), ECompileError);
}

// The runtime here is a small shell script; its bytes must open the output unchanged, and its 0755
// mode must carry over to the output.
TEST(Compiler, CommandLineCompilesListsAndExtracts) {
    qvtest::TTempDir tmp;
    tmp.Write("src/publication.pub", "TITLE=CLI\nNEWPAGE=One\nPAGEWALLPAPER=back.png\n");
    tmp.Write("src/back.png", kPng);
    tmp.Write("runtime", "#!/bin/sh\necho fake runtime\n");
    ::chmod((tmp / "runtime").c_str(), 0755);
    const std::string qvpack = QVPACK_PATH;

    int status = -1;
    Shell(qvpack + " " + tmp / "src" + " -o " + tmp / "pub" + " --runtime " + tmp / "runtime",
          &status);
    ASSERT_EQ(status, 0);
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "pub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u); // the run bit is kept
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the script.
    EXPECT_EQ(tmp.Read("pub").rfind("#!/bin/sh\necho fake runtime\n", 0), 0u);

    std::string listing = Shell(qvpack + " list " + tmp / "pub", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find("RUNTIME.PUB"), std::string::npos) << listing;
    EXPECT_NE(listing.find("back.png  (3x2, alpha)"), std::string::npos) << listing;

    // The record is named back.png, but the test asks for BACK.PNG and expects the store's lookup
    // to ignore case.
    Shell(qvpack + " extract " + tmp / "pub" + " BACK.PNG -o " + tmp / "out.png", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tmp.Read("out.png"), kPng);

    // "--data-only" rides inside the output argument string; the shell splits it off as its own
    // argument. The output then has no runtime prefix and must open directly as a store.
    Shell(qvpack + " " + tmp / "src" + " -o " + tmp / "data.qvp --data-only", &status);
    EXPECT_EQ(status, 0);
    TEmbeddedStore store;
    EXPECT_EQ(store.OpenStore(tmp / "data.qvp"), 0);

    // A file that is not a publication must give a nonzero exit and an error text containing "Disk
    // read error".
    std::string err = Shell(qvpack + " list " + tmp / "src/back.png", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("Disk read error"), std::string::npos) << err;
    Shell(qvpack + " extract " + tmp / "pub" + " nothing.png -o " + tmp / "x", &status);
    EXPECT_NE(status, 0);
}

TEST(Compiler, WarnsAboutQuestionableDefinitionLines) {
    qvtest::TTempDir src;
    src.Write("publication.pub",
              "TITLE=x\nBOGUS=1\nPAGECOLOR=5\nNEWPAGE=A\nNAME=n\nOBJECTTYPE=3\nX=abc\n");
    std::vector<TDefinitionWarning> warnings;
    TCompileOptions options;
    options.Warnings = &warnings;
    CompilePublication(src.Str(), options);
    std::vector<int32_t> lines;
    for (const TDefinitionWarning& w : warnings)
        lines.push_back(w.Line);
    // The parentheses keep the comma inside the braced list from splitting the macro's arguments.
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 3, 5, 7}));
}
