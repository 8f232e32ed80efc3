// The text-file, file, folder and file-name commands, run as scripts against
// a publication in a temporary drive C:.
#include "script/EvalFixture.h"
#include "store/EmbeddedStore.h"
#include "support/FileSizeLimit.h"
#include "support/HandStore.h"
#include "support/TempDir.h"
#include "system/FileSource.h"
#include "system/LineReader.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qv;

namespace {

// Embedded files held in memory; "embedded:\\\" names map to disk files in
// a preview run.
class TFakeStore : public IFileSource {
public:
    // Embedded file name to its contents; a missing key is what makes FindFile,
    // LoadEmbeddedToMemory, EmbeddedFileSize and ExtractToPath report the file as absent.
    std::map<std::string, std::string> Files;
    std::map<std::string, std::string> Preview;

    // Sets the size only when info is non-null, so callers that only ask whether a file exists may
    // pass nullptr.
    bool FindFile(std::string_view name, TEmbeddedFileInfo* info) const override {
        auto it = Files.find(std::string(name));
        if (it == Files.end())
            return false;
        if (info)
            info->Size = static_cast<int64_t>(it->second.size());
        return true;
    }
    // Returns 1 for a missing name and 0 after copying the contents; out is left untouched on
    // failure.
    int LoadEmbeddedToMemory(std::string_view name, std::string& out) override {
        auto it = Files.find(std::string(name));
        if (it == Files.end())
            return 1;
        out = it->second;
        return 0;
    }
    std::string ResolveEmbeddedName(std::string_view name) const override {
        return std::string(name);
    }
    // An unmapped name yields the empty string rather than an error.
    std::string PreviewFilePath(std::string_view name) const override {
        auto it = Preview.find(std::string(name));
        return it == Preview.end() ? std::string() : it->second;
    }
    std::string HostPath(std::string_view name) const override { return std::string(name); }
    // The preview mapping wins over Files; a mapped file that is missing on disk gives -1, just
    // like an unknown name.
    int64_t EmbeddedFileSize(std::string_view name) override {
        if (auto mapped = Preview.find(std::string(name)); mapped != Preview.end()) {
            std::error_code error;
            const auto size = std::filesystem::file_size(MapToHostPath(mapped->second), error);
            return error ? -1 : static_cast<int64_t>(size);
        }
        auto it = Files.find(std::string(name));
        return it == Files.end() ? -1 : static_cast<int64_t>(it->second.size());
    }
    // Records where each file was asked to go.
    std::string ExtractToPath(std::string_view name, std::string_view target) override {
        // The returned text is the script's error message; an empty string means the extraction
        // succeeded.
        if (!Files.count(std::string(name)))
            return "File does not exist.";
        Extracted.emplace_back(std::string(name) + " -> " + std::string(target));
        return {};
    }
    std::vector<std::string> Extracted;
};

// Members are built in declaration order, so Tmp exists before the constructor body reads it, and
// Store outlives Rig, whose engine keeps a pointer to it.
class FileCommands : public testing::Test {
protected:
    FileCommands() {
        setenv("QUARVEL_DRIVE_C", Tmp.Str().c_str(), 1);
        // This makes [PubDir] C:\Pub\, the folder where bare data-file names are resolved.
        Rig.Vars.Facts().PubFile = "C:\\Pub\\demo.exe";
        Rig.Engine.SetStore(&Store);
        // The line reader is shared by the whole process, so a reading position left by an earlier
        // test would change where FileRead resumes.
        TLineReader::Shared().Clear();
    }
    ~FileCommands() override { unsetenv("QUARVEL_DRIVE_C"); }

    // Runs a script that must not stop; LastError afterwards.
    std::string Run(std::string_view script) {
        // The commands tested here report failure through LastError and let the script go on, so
        // the run itself must end with code 0.
        EXPECT_EQ(Rig.Run(script), 0) << script;
        return Rig.LastError();
    }
    std::string Pub(const std::string& name) { return Tmp.Read("Pub/" + name); }
    void PutPub(const std::string& name, const std::string& bytes) {
        Tmp.Write("Pub/" + name, bytes);
    }

    qvtest::TTempDir Tmp;
    TFakeStore Store;
    qvtest::TScriptRig Rig;
};

TEST_F(FileCommands, LinesOfATextFile) {
    PutPub("list.txt", "one\r\ntwo");
    EXPECT_EQ(Run(R"(FileWrite "list.txt" "5" "five")"), "");
    EXPECT_EQ(Pub("list.txt"), "one\r\ntwo\r\n\r\n\r\nfive");
    EXPECT_EQ(Run(R"(FileRead "list.txt" "7" "r")"), "");
    EXPECT_EQ(Rig.Get("r"), "");
    EXPECT_EQ(Run(R"(FileLen "list.txt" "n")"), "");
    EXPECT_EQ(Rig.Get("n"), "5");

    // Two lines in one value: one file line with "|", read back as two; a
    // literal text keeps its break, and so becomes two file lines.
    Rig.Vars.SetVariable("v", "first\r\nsecond");
    EXPECT_EQ(Run(R"(FileWrite "list.txt" "2" "[v]")"), "");
    // The value's CRLF is stored as "|" so that it stays on one file line.
    EXPECT_EQ(Pub("list.txt"), "one\r\nfirst|second\r\n\r\n\r\nfive");
    Run(R"(FileRead "list.txt" "2" "r")");
    EXPECT_EQ(Rig.Get("r"), "first\r\nsecond");
    Rig.Vars.SetVariable("v", "a\r\nb");
    Run(R"(FileWrite "list.txt" "1" "![v]")");
    EXPECT_EQ(Pub("list.txt"), "a\r\nb\r\nfirst|second\r\n\r\n\r\nfive");

    EXPECT_EQ(Run(R"(FileInsLine "list.txt" "2")"), "");
    EXPECT_EQ(Run(R"(FileDelLine "list.txt" "4")"), "");
    EXPECT_EQ(Pub("list.txt"), "a\r\n\r\nb\r\n\r\n\r\nfive");
    const std::string before = Pub("list.txt");
    EXPECT_EQ(Run(R"(FileDelLine "list.txt" "7")"), "");
    EXPECT_EQ(Pub("list.txt"), before);
    // A line number below 1 never empties the file.
    EXPECT_EQ(Run(R"(FileDelLine "list.txt" "-1")"), "");
    EXPECT_EQ(Pub("list.txt"), before + "\r\n");

    // ALL, like all below, is matched without regard to case; it reads the whole text, including
    // its trailing break.
    EXPECT_EQ(Run(R"(FileRead "list.txt" "ALL" "r")"), "");
    EXPECT_EQ(Rig.Get("r"), before + "\r\n");
    EXPECT_EQ(Run(R"(FileWrite "list.txt" "all" "x|y")"), "");
    // A whole-file write turns "|" into line breaks and adds no break at the end.
    EXPECT_EQ(Pub("list.txt"), "x\r\ny");
}

TEST_F(FileCommands, AppendAndWholeFile) {
    PutPub("log.txt", "no break at the end");
    // A break is placed before the new text only when the file does not already end with one.
    EXPECT_EQ(Run(R"(FileWrite "log.txt" "APPEND" "next")"), "");
    EXPECT_EQ(Pub("log.txt"), "no break at the end\r\nnext");
    PutPub("empty.txt", "");
    // An empty file gets no leading break.
    EXPECT_EQ(Run(R"(FileWrite "empty.txt" "append" "alone")"), "");
    EXPECT_EQ(Pub("empty.txt"), "alone");
    EXPECT_EQ(Run(R"(FileWrite "new.txt" "what" "words")"), ""); // no number: append
    EXPECT_EQ(Pub("new.txt"), "words");

    // The whole file, read as bytes: nothing is converted.
    PutPub("raw.txt", std::string("a|b\r\n\xE9\x00z", 8));
    EXPECT_EQ(Run(R"(FileRead "raw.txt" "0" "r")"), "");
    EXPECT_EQ(Rig.Get("r"), std::string("a|b\r\n\xE9\x00z", 8));
    EXPECT_EQ(Run(R"(FileToVar "[PubDir]raw.txt" "t")"), "");
    EXPECT_EQ(Rig.Get("t"), Rig.Get("r"));
}

// Reading line after line goes on from the last read instead of starting
// from the top, and notices a file changed in between.
TEST_F(FileCommands, ReadingLineAfterLine) {
    PutPub("data.txt", "a\r\nb\r\nc\r\nd");
    Run(R"(FileRead "data.txt" "1" "r1")");
    Run(R"(FileRead "data.txt" "2" "r2")");
    EXPECT_EQ(TLineReader::Shared().NextLine(), 3);
    Run(R"(FileWrite "data.txt" "3" "C")");
    Run(R"(FileRead "data.txt" "3" "r3")");
    EXPECT_EQ(Rig.Get("r1") + Rig.Get("r2") + Rig.Get("r3"), "abC");
    Run(R"(SetVar "all" ""
Loop "1" "4" "i"
FileRead "data.txt" "[i]" "r"
SetVar "all" "[all][r]"
EndLoop)");
    EXPECT_EQ(Rig.Get("all"), "abCd");
    EXPECT_EQ(TLineReader::Shared().NextLine(), 0); // the end was reached
}

TEST_F(FileCommands, DataFileNames) {
    Tmp.Write("other/list.txt", "elsewhere");
    PutPub("list.txt", "here");
    // A literal path means the file of that name in the publication's folder;
    // a path built with a reference, or marked with "!", keeps its folder.
    Run(R"(FileRead "C:\other\list.txt" "1" "a")");
    Run(R"(SetVar "dir" "C:\other\"
FileRead "[dir]list.txt" "1" "b")");
    // The upper-case path still reaches other/list.txt, so names match without regard to case.
    Run(R"(FileRead "!C:\OTHER\LIST.TXT" "1" "c")");
    EXPECT_EQ(Rig.Get("a") + "," + Rig.Get("b") + "," + Rig.Get("c"), "here,elsewhere,elsewhere");
    // ".." never leads out of the drive.
    EXPECT_EQ(Run(R"(FileWrite "[PubDir]..\..\..\up.txt" "1" "top")"), "");
    EXPECT_EQ(Tmp.Read("up.txt"), "top");
    EXPECT_EQ(Run(R"(FileExists "C:\..\..\up.txt" "e")"), "");
    EXPECT_EQ(Rig.Get("e"), "True");
}

// Each case's failure text must replace the stale LastError, and its output variable must stay
// unchanged.
TEST_F(FileCommands, FailureTexts) {
    PutPub("full/x.txt", "x");
    const struct {
        const char* Script;
        const char* Error;
    } cases[] = {
        {R"(FileRead "none.txt" "1" "r")", "File not found!"},
        {R"(FileRead "none.txt" "ALL" "r")",
         "Cannot open file \"C:\\Pub\\none.txt\". File not found!"},
        {R"(FileRead "[PubDir]gone\none.txt" "2" "r")", "Invalid filename or directory!"},
        {R"(FileToVar "none.txt" "r")", "Cannot open file \"none.txt\". File not found!"},
        {R"(FileWrite "[PubDir]gone\x.txt" "1" "x")", "Access denied!"},
        {R"(FileWrite "lpt1" "1" "to the printer")", "File not found!"},
        {R"(FileCopy "" "b.txt")", "Cannot copy file."},
        {R"(FileCopy "none.txt" "b.txt")", "File not found!"},
        {R"(FileCopy "C:\Pub\full\x.txt" "C:\PUB\FULL\X.TXT")",
         "File cannot be copied onto itself."},
        {R"(FileErase "")", "File not found!"},
        {R"(FileErase "none.txt")", "File not found!"},
        {R"(FileSize "none.txt" "r")", "File not found!"},
        {R"(CreateFolder "")", "Invalid filename or directory!"},
        {R"(CreateFolder "Q:\new")", "Invalid filename or directory!"},
        {R"(RemoveFolder "C:\Pub\full")", "\"C:\\Pub\\full\"||Unable to remove this folder."},
    };
    for (const auto& c : cases) {
        // Both are reset before every case, so a case that set no error or wrote r would be
        // caught.
        Rig.Vars.SetLastErrorText("stale");
        Rig.Vars.SetVariable("r", "kept");
        EXPECT_EQ(Run(c.Script), c.Error) << c.Script;
        const std::string_view script = c.Script;
        // Only scripts that name r and do not start with FileSize are checked; FileSize may change
        // r even when it fails.
        if (script.find("\"r\"") != std::string_view::npos && script.rfind("FileSize", 0) != 0) {
            EXPECT_EQ(Rig.Get("r"), "kept") << c.Script;
        }
    }
    // Neither the copy onto itself nor the failed folder removal touched x.txt.
    EXPECT_EQ(Pub("full/x.txt"), "x");
}

TEST_F(FileCommands, FilesAndFolders) {
    PutPub("a.txt", "12345");
    EXPECT_EQ(Run(R"(FileExists "A.TXT" "e1"
FileExists "[PubDir]" "e2"
FolderExists "[PubDir]" "f1"
FolderExists "  " "f2"
FileSize "a.txt" "s")"),
              "");
    // A folder does not count as a file, and a folder name made of spaces does not exist.
    EXPECT_EQ(Rig.Get("e1") + Rig.Get("e2") + Rig.Get("f1") + Rig.Get("f2"), "TrueFalseTrueFalse");
    EXPECT_EQ(Rig.Get("s"), "5");

    // Nested folders are created in one call; the same call a second time, without the trailing
    // backslash, is not an error.
    EXPECT_EQ(Run(R"(CreateFolder "C:\Pub\x\y\z\")"), "");
    EXPECT_EQ(Run(R"(CreateFolder "C:\Pub\x\y\z")"), "");
    // A trailing backslash marks the target as a folder, and the copy keeps the name a.txt.
    EXPECT_EQ(Run(R"(FileCopy "a.txt" "C:\Pub\x\y\z\")"), "");
    EXPECT_EQ(Pub("x/y/z/a.txt"), "12345");
    EXPECT_EQ(Run(R"(FileCopy "a.txt" "b.txt")"), "");
    EXPECT_EQ(Pub("b.txt"), "12345");
    // Erasing B.txt removes b.txt, because names match without regard to case.
    EXPECT_EQ(Run(R"(FileErase "B.txt")"), "");
    EXPECT_EQ(Run(R"(FileExists "b.txt" "e")"), "");
    EXPECT_EQ(Rig.Get("e"), "False");
    EXPECT_EQ(Run(R"(FileErase "C:\Pub\x\y\z\a.txt"
RemoveFolder "C:\Pub\x\y\z")"),
              "");
    EXPECT_EQ(Run(R"(FolderExists "C:\Pub\x\y\z" "f")"), "");
    EXPECT_EQ(Rig.Get("f"), "False");
}

TEST_F(FileCommands, CopyWithMasks) {
    PutPub("in/one.txt", "1");
    PutPub("in/Two.TXT", "2");
    PutPub("in/three.doc", "3");
    PutPub("out/keep.txt", "k");
    EXPECT_EQ(Run(R"(FileCopy "C:\Pub\in\*.txt" "C:\Pub\out\")"), "");
    // The *.txt mask also matches Two.TXT, and keep.txt, which is already in out, survives the
    // copy.
    EXPECT_EQ(Pub("out/one.txt") + Pub("out/Two.TXT") + Pub("out/keep.txt"), "12k");
    EXPECT_FALSE(std::filesystem::exists(Tmp / "Pub/out/three.doc"));
    // t* matches Two.TXT and three.doc; out has no trailing backslash but is an existing folder,
    // so both are copied into it.
    EXPECT_EQ(Run(R"(FileCopy "C:\Pub\in\t*" "C:\Pub\out")"), ""); // an existing folder
    EXPECT_EQ(Pub("out/three.doc"), "3");
    // Many files onto one name would keep only the last.
    EXPECT_EQ(Run(R"(FileCopy "C:\Pub\in\*.txt" "C:\Pub\out\all.txt")"), "Cannot copy file.");
    EXPECT_EQ(Run(R"(FileCopy "C:\Pub\in\*.png" "C:\Pub\out\")"), "File not found!");
    // Copying into the source folder would overwrite every matched file with itself, so it is
    // refused and one.txt is left as it was.
    EXPECT_EQ(Run(R"(FileCopy "C:\Pub\in\*.txt" "C:\Pub\in\")"),
              "File cannot be copied onto itself.");
    EXPECT_EQ(Pub("in/one.txt"), "1");
}

TEST_F(FileCommands, FileListOptions) {
    PutPub("d/b.txt", "");
    PutPub("d/a.doc", "");
    PutPub("d/sub/x", "");
    const struct {
        const char *Mask, *Options, *Expected;
    } cases[] = {
        {R"(C:\Pub\d\*.*)", "", "a.doc\rb.txt"},
        {R"(C:\Pub\d\*.*)", "folders", "sub"},
        {R"(C:\Pub\d\*.*)", "Folders+Files", "a.doc\rb.txt\rsub"},
        {R"(C:\Pub\d\*.txt|*.doc)", "NoExt", "b\ra"},
        {R"(C:\Pub\missing\*.*)", "", ""},
    };
    for (const auto& c : cases) {
        Rig.Vars.SetVariable("r", "kept");
        EXPECT_EQ(Run(std::string("FileList \"") + c.Mask + "\" \"" + c.Options + "\" \"r\""), "")
            << c.Mask << " " << c.Options;
        EXPECT_EQ(Rig.Get("r"), c.Expected) << c.Mask << " " << c.Options;
    }
    // A file where the folder should be is an error, and the variable stays.
    Rig.Vars.SetVariable("r", "kept");
    // b.txt is a file, so using it as the folder of a mask is an error.
    EXPECT_EQ(Run(R"(FileList "C:\Pub\d\b.txt\*.*" "" "r")"), "Invalid filename or directory!");
    EXPECT_EQ(Rig.Get("r"), "kept");
}

TEST_F(FileCommands, EmbeddedFiles) {
    // In C++ source, six backslashes are three in the key, the same name the scripts write.
    Store.Files["embedded:\\\\\\logo.bmp"] = "BMdata";
    Store.Files["notes.txt"] = "from the store";
    PutPub("mapped.bmp", "1234567");
    Store.Preview["embedded:\\\\\\test.bmp"] = "C:\\Pub\\mapped.bmp";
    // logo.bmp is held in memory, none.bmp is nowhere, and test.bmp exists only through its
    // preview mapping to a disk file.
    Run(R"(FileExists "embedded:\\\logo.bmp" "a"
FileExists "embedded:\\\none.bmp" "b"
FileExists "embedded:\\\test.bmp" "c"
FileSize "embedded:\\\logo.bmp" "s1"
FileSize "embedded:\\\test.bmp" "s2")");
    EXPECT_EQ(Rig.Get("a") + Rig.Get("b") + Rig.Get("c"), "TrueFalseTrue");
    // The size of logo.bmp comes from the six bytes held in memory; that of test.bmp comes from
    // the seven-byte mapped disk file.
    EXPECT_EQ(Rig.Get("s1") + "," + Rig.Get("s2"), "6,7");
    // notes.txt is not on disk, so FileToVar takes it from the store.
    EXPECT_EQ(Run(R"(FileToVar "notes.txt" "t")"), "");
    EXPECT_EQ(Rig.Get("t"), "from the store");
}

// A bare target lands in the publication folder, a bare source stays an
// embedded name, and a target without a name takes the source's.
TEST_F(FileCommands, ExtractFileCompletesTheTarget) {
    Store.Files["logo.bmp"] = "BM";
    EXPECT_EQ(Run(R"(ExtractFile "logo.bmp" "copy.bmp")"), "");
    EXPECT_EQ(Run(R"(ExtractFile "logo.bmp" "D:\Out\")"), "");
    EXPECT_EQ(Run(R"(ExtractFile "none.bmp" "x.bmp")"), "File does not exist.");
    // An empty source fails before the store is asked; the two recorded extractions below confirm
    // that it was never called.
    EXPECT_EQ(Run(R"(ExtractFile "" "x.bmp")"), "File not found!");
    ASSERT_EQ(Store.Extracted.size(), 2u);
    EXPECT_EQ(Store.Extracted[0], "logo.bmp -> C:\\Pub\\copy.bmp");
    EXPECT_EQ(Store.Extracted[1], "logo.bmp -> D:\\Out\\logo.bmp");
}

// What the store does not hold is a script error that ends the run: a
// missing record, and the definition once the loader has hidden it. A name
// in the "embedded:\\\" folder reaches its record with all three
// backslashes.
TEST_F(FileCommands, ExtractFileOfWhatTheStoreLacksStopsTheRun) {
    // A hand-built publication with a definition record and one embedded file, written as demo.exe
    // and opened as the real store.
    qvtest::THandStore h;
    h.NormalHeader();
    h.Record("RUNTIME.PUB", 1, "definition");
    h.Record("embedded:\\\\\\logo.bmp", 13, "BMlogo");
    PutPub("demo.exe", h.Finish());
    TEmbeddedStore store;
    ASSERT_EQ(store.OpenStore(Tmp / "Pub/demo.exe"), 0);
    // With the definition hidden, RUNTIME.PUB is treated as absent even though its record is
    // present.
    store.SetHideDefinition(true);
    Rig.Engine.SetStore(&store);

    EXPECT_EQ(Run(R"(ExtractFile "embedded:\\\logo.bmp" "out.bmp")"), "");
    EXPECT_EQ(Pub("out.bmp"), "BMlogo");
    for (const char* name : {"RUNTIME.PUB", "none.bmp", "embedded:\\\\\\none.bmp"}) {
        SCOPED_TRACE(name);
        Rig.Vars.SetVariable("after", "");
        // The second line would set after only if the run went on past the failed ExtractFile.
        Rig.Run(std::string("ExtractFile \"") + name + "\" \"copy.bin\"\nSetVar \"after\" \"ran\"");
        EXPECT_EQ(Rig.LastError(), "File does not exist.");
        // after stays empty, so the failure ended the run instead of just setting LastError.
        EXPECT_EQ(Rig.Get("after"), "");
        EXPECT_FALSE(std::filesystem::exists(Tmp / "Pub/copy.bin"));
    }
}

TEST_F(FileCommands, FileNameParts) {
    Run(R"(ExtractFilePath "C:\a\b.txt" "f"
ExtractFileName "C:\a\b.txt" "n"
ExtractFileExt "C:\a.d\b" "e"
ExtractFileDrive "\\srv\share\f.txt" "d"
ChangeFileExt "C:\a\b.txt" ".bak" "c")");
    EXPECT_EQ(Rig.Get("f"), "C:\\a\\");
    EXPECT_EQ(Rig.Get("n"), "b.txt");
    EXPECT_EQ(Rig.Get("e"), "");
    // A UNC path's drive part is the server and share, without the file.
    EXPECT_EQ(Rig.Get("d"), "\\\\srv\\share");
    EXPECT_EQ(Rig.Get("c"), "C:\\a\\b.bak");
}

// A full disk while a script writes: the message, and the file as it was.
TEST_F(FileCommands, FullDisk) {
    PutPub("keep.txt", "line 1\r\nline 2");
    // The write runs in a child process whose file size is capped at 4096 bytes, so the 10000-byte
    // line cannot fit.
    EXPECT_TRUE(qvtest::InChildWithFileSizeLimit(4096, [&] {
        Rig.Vars.SetVariable("big", std::string(10000, 'x'));
        Rig.Run(R"(FileWrite "keep.txt" "1" "[big]")");
        return Rig.LastError() == "The disk is full!";
    }));
    // The failed write left the file as it was, so both old lines are still there.
    EXPECT_EQ(Pub("keep.txt"), "line 1\r\nline 2");
}

} // namespace
