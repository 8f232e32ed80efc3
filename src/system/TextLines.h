// The line model of the text files that scripts keep data in. Any of CR, LF
// or CR LF ends a line; a break at the very end does not start another line.
// Files are written with CR LF between lines and none after the last. A
// value of several lines lives in one file line with "|" for each break.
// Bytes are kept as they are: no code page is applied to file contents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Finds line breaks in one buffer from front to back. It remembers where
// the next CR and the next LF lie, so a file with only one kind of break
// is searched once, not once per line.
class TLineBreakFinder {
public:
    explicit TLineBreakFinder(const char* end) : End(end) {}
    // The first CR or LF in [p, end); the end when there is none. `p` never
    // moves backwards between calls.
    const char* Next(const char* p);

    // The position after the break at `br` in a buffer ending at `end`, a CR
    // LF counting as one break. A CR that ends the buffer sets `crAtEnd`: an
    // LF at the start of the next buffer still belongs to it.
    static const char* PastBreak(const char* br, const char* end, bool& crAtEnd);

private:
    const char* End;
    const char* CR = nullptr;
    const char* LF = nullptr;
};

// The lines of `bytes`, as views into it.
std::vector<std::string_view> SplitLines(std::string_view bytes);

// Counts the lines of a file opened for reading, from its current position
// to its end; -1 (with errno set) when reading fails.
int64_t CountLines(int fd);

// Every line break of a value (CR LF, or a lone CR or LF) becomes "|", so
// the value stays one line of the file.
std::string LineBreaksToBars(std::string_view text);

} // namespace qv
