#include "system/TextFileWriter.h"

#include "common/TextUtils.h"
#include "system/FileRewrite.h"
#include "system/IOErrors.h"
#include "system/LineReader.h"
#include "system/RepeatedWrite.h"
#include "system/TextLines.h"
#include "system/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

constexpr std::string_view kCRLF = "\r\n";

bool ReadAll(int fd, int64_t size, std::string& out, int& error) {
    out.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = IOCodeFromErrno(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return true;
}

// Writes at the end of a file; on failure the file is cut back to its old
// length, so nothing of a half-written line stays behind.
class TAppender {
public:
    TAppender(int fd, int64_t size) : Fd(fd), Size(size), At(size) {}

    bool Write(std::string_view bytes) {
        while (!bytes.empty() && Error == 0) {
            const ssize_t put = ::pwrite(Fd, bytes.data(), bytes.size(), At);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                Error = IOCodeFromErrno(put < 0 ? errno : ENOSPC);
                break;
            }
            At += put;
            bytes.remove_prefix(static_cast<size_t>(put));
        }
        return Error == 0;
    }
    bool WriteRepeated(std::string_view bytes, uint64_t count) {
        return qv::WriteRepeated(bytes, count, [this](std::string_view b) { return Write(b); });
    }
    // 0, or the code of the first failure after the file was cut back.
    int Finish() {
        if (Error != 0 && ::ftruncate(Fd, Size) != 0) {
            // The old bytes are intact; only the tail could not be removed.
        }
        return Error;
    }

private:
    int Fd;
    int64_t Size;
    int64_t At;
    int Error = 0;
};

// Joins list elements with CR LF into a rewrite and keeps what the tail
// record needs: how many elements and whether the last is empty.
class TLineJoiner {
public:
    explicit TLineJoiner(TFileRewrite& out) : Out(out) {}

    void Line(std::string_view text) {
        if (Count++ > 0)
            Out.Write(kCRLF);
        Out.Write(text);
        LastEmpty = text.empty();
    }
    void EmptyLines(uint64_t count) {
        if (count == 0)
            return;
        if (Count == 0) {
            Line({});
            --count;
        }
        Out.WriteRepeated(kCRLF, count);
        Count += count;
        LastEmpty = true;
    }
    uint64_t Count = 0;
    bool LastEmpty = false;

private:
    TFileRewrite& Out;
};

bool HasBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

bool IsPortName(std::string_view name) {
    static constexpr std::string_view kPorts[] = {"LPT1", "LPT2", "LPT3", "LPT4",
                                                  "COM1", "COM2", "COM3", "COM4"};
    return std::any_of(std::begin(kPorts), std::end(kPorts),
                       [&](std::string_view port) { return AnsiUpperCase(name) == port; });
}

TTextFileWriter& TTextFileWriter::Shared() {
    static TTextFileWriter writer;
    return writer;
}

void TTextFileWriter::Forget(const TFileStamp& file) {
    if (Tail.Stamp.SameFile(file))
        Tail = {};
}

std::string TTextFileWriter::Apply(const std::string& host, int64_t line, std::string_view text,
                                   bool convert, TLineOp op) {
    // The file must be writable as it is: a read-only file stays untouched
    // even though its folder would let a new file take its place.
    int raw = host.empty() ? -1 : ::open(host.c_str(), O_RDWR | O_CLOEXEC);
    if (raw < 0 && errno == ENOENT)
        raw = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    TUniqueFd fd(raw);
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return IOErrorText(kIOAccessDenied);

    const TFileStamp before = TFileStamp::Of(st);
    TLineReader::Shared().Forget(before);
    if (line == kWholeFile) {
        Forget(before);
        return WholeFile(host, st.st_mode & 07777, text, convert);
    }
    if (line < 1) {
        Forget(before);
        return Append(fd.Get(), st.st_size, text);
    }
    const std::string value = convert ? LineBreaksToBars(text) : std::string(text);
    if (op == TLineOp::kWrite && !HasBreak(value) && Tail.Host == host && Tail.Stamp == before &&
        line > Tail.Lines)
        return AppendAfterLast(fd.Get(), st, line, value);
    return Rewrite(fd.Get(), host, st, line, value, op);
}

std::string TTextFileWriter::WholeFile(const std::string& host, mode_t mode, std::string_view text,
                                       bool convert) {
    TFileRewrite out;
    if (int code = out.Begin(host, mode))
        return IOErrorText(code);
    // Straight from the text to the file: a large text is not copied to
    // turn its bars into breaks first.
    while (convert) {
        const size_t bar = text.find('|');
        if (bar == std::string_view::npos)
            break;
        out.Write(text.substr(0, bar));
        out.Write(kCRLF);
        text.remove_prefix(bar + 1);
    }
    out.Write(text);
    return IOErrorText(out.Commit());
}

std::string TTextFileWriter::Append(int fd, int64_t size, std::string_view text) {
    bool needBreak = size == 1;
    if (size >= 2) {
        char last[2] = {};
        if (::pread(fd, last, 2, size - 2) != 2)
            return IOErrorText(IOCodeFromErrno(errno));
        needBreak = last[0] != '\r' || last[1] != '\n';
    }
    TAppender out(fd, size);
    if (needBreak)
        out.Write(kCRLF);
    out.Write(text);
    return IOErrorText(out.Finish());
}

std::string TTextFileWriter::AppendAfterLast(int fd, const struct stat& st, int64_t line,
                                             std::string_view text) {
    // The file holds the lines joined by CR LF, perhaps with one break after
    // the last; what a rewrite would add is exactly what follows it.
    TAppender out(fd, st.st_size);
    if (!Tail.EndsWithBreak && Tail.Lines > 0)
        out.Write(kCRLF);
    out.WriteRepeated(kCRLF, static_cast<uint64_t>(line - Tail.Lines - 1));
    out.Write(text);
    if (int code = out.Finish()) {
        Tail = {};
        return IOErrorText(code);
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        Tail = {};
        return {};
    }
    Tail.Stamp = TFileStamp::Of(now);
    Tail.Lines = text.empty() ? line - 1 : line;
    Tail.EndsWithBreak = text.empty() && line >= 2;
    return {};
}

std::string TTextFileWriter::Rewrite(int fd, const std::string& host, const struct stat& st,
                                     int64_t line, std::string_view text, TLineOp op) {
    Tail = {};
    std::string bytes;
    int error = 0;
    if (!ReadAll(fd, st.st_size, bytes, error))
        return IOErrorText(error);
    const std::vector<std::string_view> lines = SplitLines(bytes);
    const uint64_t count = lines.size();
    const uint64_t at = static_cast<uint64_t>(line - 1); // index of the line
    if (op == TLineOp::kDelete && count <= at)
        return {}; // no such line: the file stays byte for byte as it was

    TFileRewrite out;
    if (int code = out.Begin(host, st.st_mode & 07777))
        return IOErrorText(code);
    TLineJoiner join(out);
    const uint64_t before = std::min(at, count);
    for (uint64_t i = 0; i < before; ++i)
        join.Line(lines[i]);
    join.EmptyLines(at - before);
    switch (op) {
    case TLineOp::kWrite:
        join.Line(text);
        for (uint64_t i = at + 1; i < count; ++i)
            join.Line(lines[i]);
        break;
    case TLineOp::kInsert:
        join.Line(text);
        for (uint64_t i = at; i < count; ++i)
            join.Line(lines[i]);
        if (at >= count)
            join.Line({}); // the padding line the text went before
        break;
    case TLineOp::kDelete:
        for (uint64_t i = at + 1; i < count; ++i)
            join.Line(lines[i]);
        break;
    }
    if (int code = out.Commit())
        return IOErrorText(code);

    struct stat now {};
    if (!HasBreak(text) && ::stat(host.c_str(), &now) == 0) {
        // Read back, a break after the last line gives no line of its own.
        const bool trailingBreak = join.Count >= 2 && join.LastEmpty;
        Tail.Host = host;
        Tail.Stamp = TFileStamp::Of(now);
        Tail.Lines = static_cast<int64_t>(join.Count) - (join.LastEmpty ? 1 : 0);
        Tail.EndsWithBreak = trailingBreak;
    }
    return {};
}

} // namespace qv
