#include "objects/text/RichText.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// Destinations whose contents are never text.
bool SkippedDestination(std::string_view word) {
    for (const char* name : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                             "header", "footer", "listtable", "listoverridetable", "rsidtbl",
                             "generator", "themedata", "datastore", "latentstyles"})
        if (word == name)
            return true;
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string RichTextToPlain(const std::string& text) {
    if (text.rfind("{\\rtf", 0) != 0)
        return text;
    std::string out;
    // Depth of each group and whether it is skipped.
    std::vector<bool> skip{false};
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const bool starred = text.compare(i + 1, 2, "\\*") == 0;
            skip.push_back(skip.back() || starred);
            continue;
        }
        if (c == '}') {
            if (skip.size() > 1)
                skip.pop_back();
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (!skip.back())
                out += c;
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const char next = text[i + 1];
        if (next == '\'' && i + 3 < text.size()) {
            const int hi = HexValue(text[i + 2]), lo = HexValue(text[i + 3]);
            if (hi >= 0 && lo >= 0 && !skip.back())
                out += static_cast<char>(hi * 16 + lo);
            i += 3;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            if (!skip.back() && (next == '\\' || next == '{' || next == '}'))
                out += next;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view word(text.data() + i + 1, end - i - 1);
        if (end < text.size() &&
            (text[end] == '-' || std::isdigit(static_cast<unsigned char>(text[end])))) {
            ++end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
        }
        if (end < text.size() && text[end] == ' ')
            ++end;
        i = end - 1;
        if (SkippedDestination(word))
            skip.back() = true;
        else if (!skip.back() && (word == "par" || word == "line"))
            out += "\r\n";
        else if (!skip.back() && word == "tab")
            out += '\t';
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace qv
