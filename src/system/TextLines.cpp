/*
 * Splits and counts lines by one rule: CR, LF or CR LF ends a line, and a final break opens no new
 * line. TLineBreakFinder keeps the next CR and LF position of one buffer, and PastBreak steps over
 * a break and flags a CR that ends a buffer. That flag lets CountLines read a file in 64 KiB
 * blocks and still count a CR LF split across two blocks as one break.
 */
#include "system/TextLines.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qv {

// A cached position is searched again only once p has passed it. A position equal to End means
// none is left, and since p stays below End it is never searched again: in "a\nb\nc" the CR search
// runs once, and the LF search once per line.
const char* TLineBreakFinder::Next(const char* p) {
    const size_t left = static_cast<size_t>(End - p);
    if (!CR || CR < p) {
        const void* at = std::memchr(p, '\r', left);
        CR = at ? static_cast<const char*>(at) : End;
    }
    if (!LF || LF < p) {
        const void* at = std::memchr(p, '\n', left);
        LF = at ? static_cast<const char*>(at) : End;
    }
    return CR < LF ? CR : LF;
}

const char* TLineBreakFinder::PastBreak(const char* br, const char* end, bool& crAtEnd) {
    const char* p = br + 1;
    if (*br != '\r')
        return p;
    if (p == end)
        crAtEnd = true;
    else if (*p == '\n')
        ++p;
    return p;
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    TLineBreakFinder breaks(end);
    // A trailing break ends the loop with p at end. So "a\r\n" gives one line, empty input gives
    // none, and "a\n\nb" gives "a", "" and "b".
    while (p < end) {
        const char* br = breaks.Next(p);
        lines.emplace_back(p, static_cast<size_t>(br - p));
        if (br == end)
            break;
        bool crAtEnd = false; // nothing follows the last buffer
        p = TLineBreakFinder::PastBreak(br, end, crAtEnd);
    }
    return lines;
}

int64_t CountLines(int fd) {
    constexpr size_t kBlock = 1 << 16;
    std::string block(kBlock, '\0');
    int64_t lines = 0;
    bool open = false;    // bytes of an unfinished line were seen
    bool afterCR = false; // the last byte read was a CR
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), kBlock);
        // A read cut short by a signal is retried, not taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        const char* p = block.data();
        const char* end = p + got;
        // A CR that ended the previous block and an LF that starts this one are one break, already
        // counted.
        if (afterCR && *p == '\n')
            ++p;
        afterCR = false;
        TLineBreakFinder breaks(end);
        while (p < end) {
            const char* br = breaks.Next(p);
            if (br == end) {
                open = true;
                break;
            }
            ++lines;
            open = false;
            p = TLineBreakFinder::PastBreak(br, end, afterCR);
        }
    }
    // Bytes after the last break form a line of their own: "a\nb" counts 2, "a\n" counts 1.
    return lines + (open ? 1 : 0);
}

// Example: "a\r\nb\rc\n" gives "a|b|c|".
std::string LineBreaksToBars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '|';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += '|';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace qv
