/*
 * Reads and writes the hive text: ParseRegistryFile cuts the text into lines and reads each one
 * with a TLineReader, left to right, while AddRegKey files each key and its parents under folded
 * paths. FormatRegistryFile walks the same map and writes strings through AppendQuoted, whose
 * three escapes are the ones Quoted undoes. FoldRegName gives the lookup form of both keys and
 * value names. Path and Name hold the spellings used for output.
 */
#include "system/RegistryFile.h"

#include "common/TextUtils.h"

namespace qv {

namespace {

constexpr std::string_view kHeader = "QUARVEL-REGISTRY 1";
// Windows refuses longer key names; keeping the limit keeps files portable.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxKeyPathLength = 1024;

// For example, byte 0x0A becomes \x0a: its high nibble 0 and low nibble 10 index kHex. A quote or
// backslash gets a backslash in front, and other printable ASCII passes through unchanged.
void AppendQuoted(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7e) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Reads the words of one line, one after the other.
class TLineReader {
public:
    explicit TLineReader(std::string_view line) : Line(line) {}

    bool Word(std::string_view& word) {
        SkipSpaces();
        const size_t start = Pos;
        while (Pos < Line.size() && Line[Pos] != ' ' && Line[Pos] != '\t')
            ++Pos;
        word = Line.substr(start, Pos - start);
        return !word.empty();
    }

    // Needs a quote at the next non-blank character. It fails on an unclosed string, a backslash
    // at the end, an unknown escape, or \x without two characters that HexDigitValue accepts. On
    // failure, out keeps the part decoded so far.
    bool Quoted(std::string& out) {
        SkipSpaces();
        out.clear();
        if (Pos >= Line.size() || Line[Pos] != '"')
            return false;
        ++Pos;
        while (Pos < Line.size()) {
            const char c = Line[Pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (Pos >= Line.size())
                return false;
            const char e = Line[Pos++];
            if (e == '\\' || e == '"') {
                out += e;
            } else if (e == 'x' && Pos + 1 < Line.size() && HexDigitValue(Line[Pos]) >= 0 &&
                       HexDigitValue(Line[Pos + 1]) >= 0) {
                out +=
                    static_cast<char>(HexDigitValue(Line[Pos]) * 16 + HexDigitValue(Line[Pos + 1]));
                Pos += 2;
            } else {
                return false;
            }
        }
        return false;
    }

    // Takes plain digits only, with no sign. At most ten digits keep v within 64 bits, so the
    // range test sees the true value: 4294967296 has ten digits and is refused.
    bool Number(uint32_t& value) {
        std::string_view word;
        if (!Word(word) || word.size() > 10)
            return false;
        uint64_t v = 0;
        for (const char c : word) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + static_cast<uint64_t>(c - '0');
        }
        if (v > 0xFFFFFFFFull)
            return false;
        value = static_cast<uint32_t>(v);
        return true;
    }

    bool AtEnd() {
        SkipSpaces();
        return Pos == Line.size();
    }

private:
    void SkipSpaces() {
        while (Pos < Line.size() && (Line[Pos] == ' ' || Line[Pos] == '\t'))
            ++Pos;
    }

    std::string_view Line;
    size_t Pos = 0;
};

const char* TypeWord(TRegType type) {
    switch (type) {
    case TRegType::Text:
        return "text";
    case TRegType::ExpandText:
        return "expand";
    case TRegType::Number:
        return "dword";
    case TRegType::Binary:
        return "binary";
    }
    return "text";
}

// With a default-constructed value, a dword line leaves Data empty, and the other types leave
// Number at 0.
bool ParseValueLine(TLineReader& reader, TRegValue& value) {
    std::string_view type;
    if (!reader.Quoted(value.Name) || !reader.Word(type))
        return false;
    if (type == "dword") {
        value.Type = TRegType::Number;
        return reader.Number(value.Number);
    }
    if (type == "text")
        value.Type = TRegType::Text;
    else if (type == "expand")
        value.Type = TRegType::ExpandText;
    else if (type == "binary")
        value.Type = TRegType::Binary;
    else
        return false;
    return reader.Quoted(value.Data);
}

} // namespace

std::string FoldRegName(std::string_view name) {
    return AnsiUpperCase(name);
}

// out is set even when the result is false. Only one separator is removed at each end. A lone
// backslash therefore gives the root, while a path starting with two keeps an empty first
// component and fails.
bool NormalizeRegKeyPath(std::string_view path, std::string& out) {
    if (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    out.assign(path);
    if (path.size() > kMaxKeyPathLength)
        return false;
    if (path.empty())
        return true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const size_t length = (end == std::string_view::npos ? path.size() : end) - start;
        if (length == 0 || length > kMaxKeyNameLength)
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

TRegKey& AddRegKey(TRegKeys& keys, const std::string& path) {
    // Folding works byte by byte, so the prefixes of the folded path are the
    // folded prefixes. Parents keep the spelling they have, or take this one's.
    const std::string folded = FoldRegName(path);
    size_t end = 0;
    // Creates the root if it is missing and keeps its Path empty.
    keys.try_emplace(std::string()).first->second.Path.clear();
    for (;;) {
        // The first search starts at 1, since a normalized path has no separator at 0. For
        // Software\Demo the passes give prefix lengths 8 and 13, filing the folded forms of
        // Software and then Software\Demo. The empty path returns the root on its first pass.
        end = path.find('\\', end + 1);
        const size_t length = end == std::string::npos ? path.size() : end;
        if (length == 0)
            return keys.find(std::string())->second;
        auto [it, added] = keys.try_emplace(folded.substr(0, length));
        if (added)
            it->second.Path = path.substr(0, length);
        if (end == std::string::npos)
            return it->second;
    }
}

bool ParseRegistryFile(std::string_view text, TRegKeys& keys, std::string& error) {
    keys.clear();
    bool headerSeen = false;
    TRegKey* current = nullptr;
    size_t lineNumber = 0;
    auto fail = [&](const char* reason) {
        error = std::string(reason) + " on line " + std::to_string(lineNumber);
        keys.clear();
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        TLineReader reader(line);
        // Once AtEnd is false the line is not empty, so front() is safe. Only a ';' in the first
        // column starts a comment, and comments or blank lines may come before the header.
        if (reader.AtEnd() || line.front() == ';')
            continue;
        if (!headerSeen) {
            if (line != kHeader)
                return fail("not a registry file");
            headerSeen = true;
            continue;
        }
        std::string_view word;
        // A keyword glued to its quote, as in key"A", reads as one word and is an unknown line.
        reader.Word(word);
        if (word == "key") {
            std::string path;
            std::string normal;
            // Comparing with the normalized form refuses a leading or trailing separator instead
            // of quietly fixing it. A repeated key line returns the existing key, so the values of
            // both lines merge.
            if (!reader.Quoted(path) || !reader.AtEnd() || !NormalizeRegKeyPath(path, normal) ||
                normal != path)
                return fail("bad key line");
            current = &AddRegKey(keys, path);
        } else if (word == "value") {
            TRegValue value;
            if (!current)
                return fail("value before any key");
            if (!ParseValueLine(reader, value) || !reader.AtEnd())
                return fail("bad value line");
            // A later value with the same folded name replaces the earlier one, including its Name
            // spelling.
            current->Values[FoldRegName(value.Name)] = std::move(value);
        } else {
            return fail("unknown line");
        }
    }
    if (!headerSeen)
        return fail("not a registry file");
    // Only a file with no key lines reaches this point with no keys, so a parsed hive always has
    // the root.
    if (keys.empty())
        AddRegKey(keys, "");
    return true;
}

std::string FormatRegistryFile(const TRegKeys& keys) {
    std::string out(kHeader);
    out += '\n';
    // A folded prefix sorts before its extensions, so each key is written after its parent. When
    // read back, a parent's own line comes first and keeps its spelling, rather than one taken
    // from a child.
    for (const auto& [folded, key] : keys) {
        out += "key ";
        AppendQuoted(out, key.Path);
        out += '\n';
        for (const auto& [foldedName, value] : key.Values) {
            out += "value ";
            AppendQuoted(out, value.Name);
            out += ' ';
            out += TypeWord(value.Type);
            out += ' ';
            if (value.Type == TRegType::Number)
                out += std::to_string(value.Number);
            else
                AppendQuoted(out, value.Data);
            out += '\n';
        }
    }
    return out;
}

} // namespace qv
