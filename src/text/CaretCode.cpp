/*
 * Turns caret-code text into one RTF document in a single pass. CaretCodeToRtf cuts the text into
 * lines, and TCaretWriter writes each one, keeping the open paragraph, its alignment and size, and
 * whether a link or bookmark is open. Every paragraph starts with the alignment and size then in
 * force. An open link or bookmark is closed at each paragraph end and by Finish, which also closes
 * the document group.
 */
#include "text/CaretCode.h"

#include <cstdio>

namespace qv {

const unsigned kCaretColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF,
                                   0xFF00FF, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

namespace {

constexpr int kDefaultPoints = 10;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TCaretWriter {
public:
    explicit TCaretWriter(bool wordWrap) : WordWrap(wordWrap) {
        // The colour table begins with an empty entry, so ^P n maps to \cf n+1 and \cf0 stays the
        // default colour; 0x808000, for one, is written as \red128\green128\blue0;.
        Out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab1440\n{\\colortbl;";
        for (unsigned c : kCaretColors) {
            char entry[48];
            std::snprintf(entry, sizeof entry, "\\red%u\\green%u\\blue%u;", c >> 16, (c >> 8) & 255,
                          c & 255);
            Out += entry;
        }
        Out += "}\n";
    }

    std::string Finish() {
        if (InParagraph)
            EndParagraph(false);
        Out += "}";
        return std::move(Out);
    }

    void Line(std::string_view line) {
        // An empty line closes the paragraph. With none open it still writes an empty one, so each
        // further empty line adds a blank paragraph.
        if (line.empty()) {
            EndParagraph(true);
            return;
        }
        // Word wrap joins this line to the open paragraph, so the lines "one" and "two" become
        // "one two".
        if (InParagraph && WordWrap)
            Text(' ');
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '^') {
                Text(line[i]);
                continue;
            }
            // A caret at the very end of a line is dropped.
            if (++i >= line.size())
                break;
            Code(line, i);
        }
        if (!WordWrap)
            EndParagraph(true);
    }

private:
    bool WordWrap;
    std::string Out;
    bool InParagraph = false;
    // Align and Points are written at each paragraph start, so ^C in mid-paragraph centres the
    // next paragraph, not this one.
    char Align = 'l';
    int Points = kDefaultPoints;
    // A link: 1 while its visible text is written, 2 in its hidden target.
    int Link = 0;
    bool Quoted = false; // inside double quotes of a link target
    bool InBookmark = false;
    std::string Bookmark;

    void BeginParagraph() {
        if (InParagraph)
            return;
        InParagraph = true;
        // Each paragraph restates the alignment and size in force. Points 10 gives \fs20, because
        // RTF sizes are in half-points.
        Out += "\\pard\\q";
        Out += Align;
        Out += "\\fs" + std::to_string(Points * 2) + ' ';
    }

    void EndParagraph(bool mark) {
        // A link or bookmark never crosses a paragraph end: both are closed first.
        CloseLink();
        CloseBookmark();
        BeginParagraph();
        if (mark)
            Out += "\\par\n";
        InParagraph = false;
    }

    void Escaped(char c) {
        const auto b = static_cast<unsigned char>(c);
        // Other bytes are written as hex: 0xE9 becomes \'e9, and a tab byte becomes \'09.
        if (c == '\\' || c == '{' || c == '}') {
            Out += '\\';
            Out += c;
        } else if (b >= 0x80 || b < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", b);
            Out += hex;
        } else {
            Out += c;
        }
    }

    void Text(char c) {
        BeginParagraph();
        if (InBookmark) {
            Bookmark += c;
            return;
        }
        // The first "=" in a link's visible text closes the double-underlined group and opens a
        // hidden one for the target.
        if (Link == 1 && c == '=') {
            Out += "}{\\v ";
            Link = 2;
            return;
        }
        if (Link == 2) {
            if (c == '"')
                Quoted = !Quoted;
            // Outside quotes, "|" in the target becomes a paragraph mark, the form in which a link
            // target keeps several action lines.
            if (c == '|' && !Quoted) {
                Out += "\\par ";
                return;
            }
        }
        Escaped(c);
    }

    void Raw(std::string_view rtf) {
        BeginParagraph();
        Out += rtf;
        // A control word must not run into letters or digits that follow.
        Out += ' ';
    }

    // Digits (with a leading "-") after a code; false when there are none.
    static bool Number(std::string_view line, size_t& i, int& value) {
        size_t j = i + 1;
        bool negative = false;
        if (j < line.size() && line[j] == '-') {
            negative = true;
            ++j;
        }
        // Without digits, i stays on the code letter, so what follows is read as text.
        if (j >= line.size() || !IsDigit(line[j]))
            return false;
        long v = 0;
        while (j < line.size() && IsDigit(line[j])) {
            // Once v reaches 100000, further digits are consumed but ignored, so v stays below
            // 1000000.
            if (v < 100000)
                v = v * 10 + (line[j] - '0');
            ++j;
        }
        value = static_cast<int>(negative ? -v : v);
        // i is left on the last digit, so the caller's loop resumes after the number: in "^F12x",
        // "x" is the next character read.
        i = j - 1;
        return true;
    }

    void CloseLink() {
        // One brace closes whichever group is open, the visible text or the hidden target.
        if (Link)
            Out += '}';
        Link = 0;
        Quoted = false;
    }

    void CloseBookmark() {
        if (!InBookmark)
            return;
        InBookmark = false;
        std::string name;
        // The name drops backslashes and braces; the shown text keeps them, escaped.
        for (char c : Bookmark)
            if (c != '\\' && c != '{' && c != '}')
                name += c;
        // Bookmark names are plain words in RTF: escape only what must be.
        std::string shown;
        // The swap also empties Bookmark for the next bookmark.
        std::swap(shown, Bookmark);
        Out += "{\\*\\bkmkstart ";
        for (char c : name)
            Escaped(c);
        Out += '}';
        for (char c : shown)
            Escaped(c);
        Out += "{\\*\\bkmkend ";
        for (char c : name)
            Escaped(c);
        Out += '}';
    }

    void Code(std::string_view line, size_t& i) {
        const char code = line[i];
        int n = 0;
        switch (code) {
        case '^':
            Text('^');
            return;
        case 'B':
            return Raw("\\b");
        case 'b':
            return Raw("\\b0");
        case 'I':
            return Raw("\\i");
        case 'i':
            return Raw("\\i0");
        case 'U':
            return Raw("\\ul");
        case 'u':
            return Raw("\\ulnone");
        case 'X':
            return Raw("\\strike");
        case 'x':
            return Raw("\\strike0");
        case 'C':
            Align = 'c';
            return;
        case 'G':
            Align = 'r';
            return;
        case 'c':
        case 'g':
            Align = 'l';
            return;
        case 'F':
            // 1638 points doubles to 3276 half-points. A number out of range, or a negative one,
            // writes nothing, though its digits are still consumed.
            if (Number(line, i, n) && n > 0 && n <= 1638) {
                Points = n;
                Raw("\\fs" + std::to_string(n * 2));
            }
            return;
        case 'f':
            Points = kDefaultPoints;
            return Raw("\\fs" + std::to_string(kDefaultPoints * 2));
        case 'P':
            // Colours 0 to 15 map to \cf1 to \cf16, past the empty first table entry.
            if (Number(line, i, n) && n >= 0 && n < 16)
                Raw("\\cf" + std::to_string(n + 1));
            return;
        case 'p':
            return Raw("\\cf0");
        case 'S':
        case 'T':
        case 's':
        case 't':
            // Any digits are consumed and ignored.
            Number(line, i, n);
            return Raw("\\tab");
        case 'L':
            // A new link closes any open one first; ^M does the same for bookmarks.
            CloseLink();
            BeginParagraph();
            Out += "{\\uldb ";
            Link = 1;
            return;
        case 'l':
            return CloseLink();
        case 'M':
            CloseBookmark();
            BeginParagraph();
            InBookmark = true;
            return;
        case 'm':
            return CloseBookmark();
        default:
            return; // an unknown code is markup, not text
        }
    }
};

} // namespace

std::string CaretCodeToRtf(std::string_view text, bool wordWrap) {
    TCaretWriter writer(wordWrap);
    size_t start = 0;
    while (start < text.size()) {
        // Lines end at LF, and a CR before it is dropped, so CR LF and LF files read the same. A
        // lone CR stays in the line and is written as \'0d. A final line without a break is still
        // written, and a break at the end adds no empty line.
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        writer.Line(line);
        start = next;
    }
    return writer.Finish();
}

} // namespace qv
