// The line model, the read position cache and the line writer, on files in
// a temporary folder.
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"
#include "system/LineReader.h"
#include "system/TextFileWriter.h"
#include "system/TextLines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

namespace {

int64_t CountLinesOf(const std::string& bytes) {
    qvtest::TTempDir tmp;
    tmp.Write("f", bytes);
    const int fd = ::open((tmp / "f").c_str(), O_RDONLY);
    const int64_t n = CountLines(fd);
    ::close(fd);
    return n;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\r\n" : "") + lines[i];
    return out;
}

} // namespace

TEST(TextLines, SplitAndCountAgree) {
    const struct {
        const char* Bytes;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\rb\nc\r\n\nd", {"a", "b", "c", "", "d"}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
        std::vector<std::string> got;
        for (std::string_view line : SplitLines(c.Bytes))
            got.emplace_back(line);
        EXPECT_EQ(got, c.Lines);
        EXPECT_EQ(CountLinesOf(c.Bytes), static_cast<int64_t>(c.Lines.size()));
    }
    EXPECT_EQ(LineBreaksToBars("a\r\nb\nc\rd|e"), "a|b|c|d|e");
}

// A CR LF split across two blocks of the reader and the counter is one break.
TEST(TextLines, BreakAcrossBlockBoundary) {
    qvtest::TTempDir tmp;
    std::string bytes(65535, 'x');
    bytes += "\r\nsecond\r\nthird";
    tmp.Write("f.txt", bytes);
    EXPECT_EQ(CountLinesOf(bytes), 3);

    TLineReader& reader = TLineReader::Shared();
    reader.Clear();
    std::string line;
    ASSERT_EQ(reader.ReadLine("C:\\f.txt", tmp / "f.txt", 1, line), 0);
    EXPECT_EQ(line.size(), 65535u);
    ASSERT_EQ(reader.ReadLine("C:\\f.txt", tmp / "f.txt", 2, line), 0);
    EXPECT_EQ(line, "second");
    EXPECT_EQ(reader.NextLine(), 3);
    ASSERT_EQ(reader.ReadLine("C:\\f.txt", tmp / "f.txt", 3, line), 0);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(reader.NextLine(), 0); // the end of the file clears the record
}

TEST(LineReader, ContinuesUntilTheFileChanges) {
    qvtest::TTempDir tmp;
    tmp.Write("f.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
    const std::string host = tmp / "f.txt";
    TLineReader& reader = TLineReader::Shared();
    reader.Clear();
    std::string line;

    ASSERT_EQ(reader.ReadLine("C:\\F.TXT", host, 2, line), 0);
    EXPECT_EQ(line, "two");
    EXPECT_EQ(reader.NextLine(), 3);
    // Another spelling of the same name goes on from the record.
    ASSERT_EQ(reader.ReadLine("c:\\f.txt", host, 3, line), 0);
    EXPECT_EQ(line, "three");
    EXPECT_EQ(reader.NextLine(), 4);
    // An earlier line starts from the top.
    ASSERT_EQ(reader.ReadLine("C:\\F.TXT", host, 1, line), 0);
    EXPECT_EQ(line, "one");

    // A change made by someone else, even to the same length within the
    // same clock tick, is noticed: the file is a new one or has a new size.
    tmp.Write("g.txt", "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\n");
    ASSERT_EQ(::rename((tmp / "g.txt").c_str(), host.c_str()), 0);
    ASSERT_EQ(reader.ReadLine("C:\\F.TXT", host, 2, line), 0);
    EXPECT_EQ(line, "TWO");
    std::ofstream(host, std::ios::app) << "five";
    ASSERT_EQ(reader.ReadLine("C:\\F.TXT", host, 5, line), 0);
    EXPECT_EQ(line, "five");

    // Beyond the end: empty, no error, and the record is gone.
    ASSERT_EQ(reader.ReadLine("C:\\F.TXT", host, 9, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader.NextLine(), 0);
    EXPECT_EQ(reader.ReadLine("C:\\none.txt", tmp / "none.txt", 1, line), 2);
    EXPECT_EQ(reader.ReadLine("C:\\x\\none.txt", tmp / "x/none.txt", 1, line), 3);
}

// The writer's quick path (appending after the last line it wrote) must
// leave exactly the bytes a full rewrite leaves. Random edits are checked
// against a list of lines kept in memory.
TEST(TextFileWriter, EditsMatchTheLineModel) {
    qvtest::TTempDir tmp;
    const std::string host = tmp / "model.txt";
    std::mt19937 rng(7);
    std::vector<std::string> model; // the lines as a reload would give them
    TTextFileWriter& writer = TTextFileWriter::Shared();
    for (int step = 0; step < 400; ++step) {
        const int64_t size = static_cast<int64_t>(model.size());
        const int64_t line = 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(size + 4));
        const std::string text = rng() % 4 == 0 ? "" : "v" + std::to_string(step);
        const unsigned pick = rng() % 10;
        const TLineOp op = pick < 7   ? TLineOp::kWrite
                           : pick < 9 ? TLineOp::kInsert
                                      : TLineOp::kDelete;
        SCOPED_TRACE("step " + std::to_string(step));

        std::vector<std::string> next = model;
        if (op == TLineOp::kDelete) {
            if (line <= size)
                next.erase(next.begin() + line - 1);
        } else {
            if (static_cast<int64_t>(next.size()) < line)
                next.resize(static_cast<size_t>(line));
            if (op == TLineOp::kWrite)
                next[static_cast<size_t>(line - 1)] = text;
            else
                next.insert(next.begin() + line - 1, text);
        }
        const bool untouched = op == TLineOp::kDelete && line > size;
        const std::string before = ReadBytes(host);
        ASSERT_EQ(writer.Apply(host, line, text, true, op), "");
        const std::string bytes = ReadBytes(host);
        if (untouched)
            ASSERT_EQ(bytes, before);
        else
            ASSERT_EQ(bytes, Join(next));
        model.clear();
        for (std::string_view l : SplitLines(bytes))
            model.emplace_back(l);
    }
}

TEST(TextFileWriter, AppendAndWholeFile) {
    qvtest::TTempDir tmp;
    const std::string host = tmp / "a.txt";
    TTextFileWriter& writer = TTextFileWriter::Shared();
    const struct {
        const char* Before;
        const char* After;
    } appends[] = {
        {"", "new"},
        {"x", "x\r\nnew"},
        {"ab", "ab\r\nnew"},
        {"ab\n", "ab\n\r\nnew"},
        {"ab\r\n", "ab\r\nnew"},
    };
    for (const auto& c : appends) {
        tmp.Write("a.txt", c.Before);
        EXPECT_EQ(writer.Apply(host, kAppendLine, "new", true, TLineOp::kWrite), "");
        EXPECT_EQ(tmp.Read("a.txt"), c.After) << c.Before;
    }
    EXPECT_EQ(writer.Apply(host, kWholeFile, "a|b", true, TLineOp::kWrite), "");
    EXPECT_EQ(tmp.Read("a.txt"), "a\r\nb");
    EXPECT_EQ(writer.Apply(host, kWholeFile, "a|b", false, TLineOp::kWrite), "");
    EXPECT_EQ(tmp.Read("a.txt"), "a|b");
    // 8-bit text goes to disk byte for byte.
    EXPECT_EQ(writer.Apply(host, 2, "\xE9\x80\xFF", true, TLineOp::kWrite), "");
    EXPECT_EQ(tmp.Read("a.txt"), "a|b\r\n\xE9\x80\xFF");
}

TEST(TextFileWriter, RefusalsLeaveFilesAlone) {
    qvtest::TTempDir tmp;
    ::chmod(tmp.Str().c_str(), 0777);
    TTextFileWriter& writer = TTextFileWriter::Shared();
    tmp.Write("ro.txt", "keep\r\nme");
    ::chmod((tmp / "ro.txt").c_str(), 0444);
    tmp.Write("locked/f.txt", "a\r\nb");
    ::chmod((tmp / "locked/f.txt").c_str(), 0666);
    ::chmod((tmp / "locked").c_str(), 0555);
    EXPECT_TRUE(qvtest::AsUnprivileged([&] {
        // A read-only file is refused, even where its folder would let a new
        // file take its place.
        bool ok = writer.Apply(tmp / "ro.txt", 1, "x", true, TLineOp::kWrite) == "Access denied!";
        ok &=
            writer.Apply(tmp / "ro.txt", kWholeFile, "", true, TLineOp::kWrite) == "Access denied!";
        // A folder that takes no new files: the rewrite cannot start.
        ok &= writer.Apply(tmp / "locked/f.txt", 1, "x", true, TLineOp::kWrite) ==
              "Unable to create temporary file!";
        return ok;
    }));
    EXPECT_EQ(tmp.Read("ro.txt"), "keep\r\nme");
    EXPECT_EQ(tmp.Read("locked/f.txt"), "a\r\nb");
    ::chmod((tmp / "locked").c_str(), 0755);

    EXPECT_EQ(writer.Apply(tmp / "missing/f.txt", 1, "x", true, TLineOp::kWrite), "Access denied!");
    EXPECT_EQ(writer.Apply(tmp / std::string(300, 'n'), 1, "x", true, TLineOp::kWrite),
              "Access denied!");
    EXPECT_EQ(writer.Apply(tmp.Str(), 1, "x", true, TLineOp::kWrite), "Access denied!");

    // The mode of a rewritten file is kept.
    tmp.Write("mode.txt", "a");
    ::chmod((tmp / "mode.txt").c_str(), 0640);
    EXPECT_EQ(writer.Apply(tmp / "mode.txt", 1, "b", true, TLineOp::kWrite), "");
    struct stat st {};
    ::stat((tmp / "mode.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A full disk, simulated by a limit on file size in a child process: every
// kind of write reports it and the file keeps its old content.
TEST(TextFileWriter, FullDiskLosesNothing) {
    qvtest::TTempDir tmp;
    std::string original;
    for (int i = 0; i < 200; ++i)
        original += "line " + std::to_string(i) + "\r\n";
    const std::string big(64 * 1024, 'b');
    const struct {
        int64_t Line;
        TLineOp Op;
    } cases[] = {{1, TLineOp::kWrite},
                 {500, TLineOp::kWrite},
                 {3, TLineOp::kInsert},
                 {kWholeFile, TLineOp::kWrite},
                 {kAppendLine, TLineOp::kWrite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        tmp.Write("f.txt", original);
        EXPECT_TRUE(qvtest::InChildWithFileSizeLimit(16 * 1024, [&] {
            return TTextFileWriter::Shared().Apply(tmp / "f.txt", c.Line, big, true, c.Op) ==
                   "The disk is full!";
        }));
        EXPECT_EQ(tmp.Read("f.txt"), original);
    }
    // No temporary file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.Str()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(TextFileWriter, PortNames) {
    for (const char* name : {"LPT1", "lpt4", "Com2", "COM4"})
        EXPECT_TRUE(IsPortName(name)) << name;
    for (const char* name : {"LPT5", "COM0", "LPT1.txt", "PRN", ""})
        EXPECT_FALSE(IsPortName(name)) << name;
}
