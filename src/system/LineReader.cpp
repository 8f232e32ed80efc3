#include "system/LineReader.h"

#include "common/TextUtils.h"
#include "system/IOErrors.h"
#include "system/TextLines.h"
#include "system/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr size_t kBlockSize = size_t{1} << 16;

} // namespace

TLineReader& TLineReader::Shared() {
    static TLineReader reader;
    return reader;
}

void TLineReader::Forget(const TFileStamp& file) {
    if (Next > 0 && Stamp.SameFile(file))
        Clear();
}

void TLineReader::Clear() {
    Name.clear();
    Stamp = {};
    Next = 0;
    Pos = 0;
    Start = 0;
    Filled = 0;
    SkipLF = false;
}

bool TLineReader::Fill(int fd, int& error) {
    if (Block.size() != kBlockSize)
        Block.resize(kBlockSize);
    for (;;) {
        // pread at Pos continues from the record, not from the new descriptor's offset.
        const ssize_t got = ::pread(fd, Block.data(), kBlockSize, Pos);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = IOCodeFromErrno(errno);
            return false;
        }
        Start = 0;
        Filled = static_cast<size_t>(got);
        Pos += got;
        // A zero read means the end, reported as false with no error.
        return got > 0;
    }
}

int TLineReader::ReadLine(std::string_view name, const std::string& host, int64_t line,
                          std::string& out) {
    out.clear();
    TUniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        const int err = errno;
        Clear();
        return SearchErrorCode(host, err);
    }
    if (S_ISDIR(st.st_mode)) {
        Clear();
        return kIOAccessDenied;
    }
    const TFileStamp stamp = TFileStamp::Of(st);
    if (Next < 1 || line < Next || !(stamp == Stamp) || !SameTextLocale(Name, name)) {
        Clear();
        Name.assign(name);
        Stamp = stamp;
        Next = 1;
    }

    int error = 0;
    int64_t current = Next;
    bool ended = false; // the line being read has its break
    while (!ended) {
        if (Start == Filled && !Fill(fd.Get(), error))
            break;
        const char* p = Block.data() + Start;
        const char* end = Block.data() + Filled;
        // A CR that ended the previous block leaves SkipLF set, so an LF opening this block counts
        // with that break.
        if (SkipLF) {
            SkipLF = false;
            if (*p == '\n')
                ++p;
        }
        TLineBreakFinder breaks(end);
        while (p < end) {
            const char* br = breaks.Next(p);
            if (current == line)
                out.append(p, static_cast<size_t>(br - p));
            if (br == end) {
                p = end;
                break;
            }
            p = TLineBreakFinder::PastBreak(br, end, SkipLF);
            // Only the wanted line's break ends the search; earlier lines just advance the count.
            if (current++ == line) {
                ended = true;
                break;
            }
        }
        // Start keeps the unread rest of the block for the next call.
        Start = static_cast<size_t>(p - Block.data());
    }
    if (error != 0) {
        Clear();
        out.clear();
        return error;
    }
    // At the end of the file the record is cleared; otherwise the next read
    // of a later line goes on from here.
    if (!ended || (Start == Filled && Pos >= Stamp.Size))
        Clear();
    else
        Next = current;
    return 0;
}

} // namespace qv
