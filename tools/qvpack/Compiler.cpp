/*
 * Turns a publication source folder into a TStoreWriter. The definition is read and normalised to
 * 8-bit CR LF text. Each file it names, through a file-valued key or as a token inside another
 * value, is located in the folder by TSourceFiles, and publication.files can add more. The
 * collected files are then read, picture-probed and added after the definition record. Record
 * names are deduplicated without case, the first use winning, and every failure is thrown as
 * ECompileError naming the file and, where known, the line. WritePublication writes a runtime
 * prefix plus the built store to a ".part" file and renames it into place.
 */
#include "Compiler.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "imaging/PictureProbe.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace qv {

namespace {

const char* const kSourceName = "publication.pub";
const char* const kExtraFilesName = "publication.files";

// Definition keys whose value names a file that must be embedded.
const std::set<std::string> kFileKeys = {
    "APPCURSOR=", "HOTSPOTCURSOR=", "DRAGCURSOR=",  "BUSYCURSOR=",   "HELPFILE=",
    "SHAPEFILE=", "ALERTBOXIMAGE=", "MSGBOXIMAGE=", "EXITBOXIMAGE=", "SPLASHSCREEN=",
    "SSPREVIEW=", "PAGEWALLPAPER=", "FILENAME=",    "UPIMAGE=",      "DOWNIMAGE=",
    "OVERIMAGE=", "LIBIMAGE=",      "THUMBIMAGE=",  "TRACKIMAGE=",
};

// Binary mode keeps CR LF pairs and 8-bit bytes as they are; a file that cannot be opened throws.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ECompileError("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool IsUrl(const std::string& value) {
    return value.find("://") != std::string::npos || SameTextLocale(value.substr(0, 7), "mailto:");
}

// Finds a file of the source folder for a name the definition uses: the
// relative path (matched without case), or else a file of that file-name
// part anywhere in the folder.
class TSourceFiles {
public:
    // Walks the folder once; an error code stops the walk without throwing. Keys are upper-cased
    // CP1252 relative paths with "/" separators. emplace keeps the first entry for a repeated key,
    // so ByName maps a bare file name to the first file the walk reached with that name.
    explicit TSourceFiles(fs::path root) : Root(std::move(root)) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(Root, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            std::string rel = Utf8ToCp1252(fs::relative(it->path(), Root, ec).generic_string());
            ByPath.emplace(AnsiUpperCase(rel), it->path());
            ByName.emplace(AnsiUpperCase(ExtractFileName(rel)), it->path());
        }
    }

    // For "Pictures\\Back.PNG" the slashes turn into "Pictures/Back.PNG", and upper-casing it
    // matches the ByPath key of pictures/back.png. "C:\\Authoring\\Elsewhere\\logo.png" has a
    // drive, so it skips the path lookup; its name "LOGO.PNG" then matches art/logo.png. The
    // returned pointer points into the maps and stays valid only while this object lives.
    const fs::path* Find(const std::string& name) const {
        std::string rel = name;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        // Strips every leading "./", so "././a.wav" becomes "a.wav".
        while (rel.rfind("./", 0) == 0)
            rel.erase(0, 2);
        // Names with a drive and absolute names never match by path, only by their file-name part.
        if (!HasDrive(name) && !rel.empty() && rel[0] != '/')
            if (auto it = ByPath.find(AnsiUpperCase(rel)); it != ByPath.end())
                return &it->second;
        auto it = ByName.find(AnsiUpperCase(ExtractFileName(name)));
        return it == ByName.end() ? nullptr : &it->second;
    }

private:
    fs::path Root;
    std::map<std::string, fs::path> ByPath; // upper-cased relative path
    std::map<std::string, fs::path> ByName; // first of a file name, in path order
};

// One file queued for embedding; the queue keeps the order in which names are first met.
struct TPending {
    std::string Name; // record name: the text the definition uses
    fs::path File;
    uint8_t Kind;
};

// Maps a kind word from publication.files, ignoring case; `where` prefixes the error so it points
// at the file and line.
uint8_t KindFromWord(const std::string& word, const std::string& where) {
    static const std::map<std::string, uint8_t> words = {
        {"PICTURE", kKindPicture}, {"SOUND", kKindSound},
        {"FONT", kKindFont},       {"TEXT", kKindTextResource},
        {"PLUGIN", kKindPlugin},   {"PLUGIN-SUPPORT", kKindPluginSupport},
        {"PROGRAM", kKindProgram}, {"DATA", kKindData},
    };
    auto it = words.find(AnsiUpperCase(word));
    if (it == words.end())
        throw ECompileError(where + ": unknown kind \"" + word + "\"");
    return it->second;
}

std::string Trimmed(std::string_view s) {
    return std::string(Trim(s));
}

} // namespace

// Valid UTF-8 is converted to CP1252; any other input is taken as 8-bit already. Every LF and CR
// LF then becomes CR LF, while a lone CR is copied as it is. For example "A\nB\r\nC" gives
// "A\r\nB\r\nC". The reserve leaves about one byte in sixteen for added CRs.
std::string NormaliseDefinition(const std::string& source) {
    std::string text = IsValidUtf8(source) ? Utf8ToCp1252(source) : source;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the line feed below writes CR LF
        if (text[i] == '\n')
            out += "\r\n";
        else
            out += text[i];
    }
    return out;
}

// Looks up the upper-cased extension, such as ".PNG". Any other extension, .txt included, or none
// at all gives kKindData.
uint8_t KindForFile(const std::string& name) {
    static const std::map<std::string, uint8_t> byExt = {
        {".BMP", kKindPicture},  {".DIB", kKindPicture},  {".JPG", kKindPicture},
        {".JPEG", kKindPicture}, {".PNG", kKindPicture},  {".GIF", kKindPicture},
        {".TIF", kKindPicture},  {".TIFF", kKindPicture}, {".PCX", kKindPicture},
        {".ICO", kKindPicture},  {".WMF", kKindPicture},  {".EMF", kKindPicture},
        {".WAV", kKindSound},    {".MID", kKindSound},    {".MIDI", kKindSound},
        {".RMI", kKindSound},    {".MP3", kKindSound},    {".OGG", kKindSound},
        {".TTF", kKindFont},     {".OTF", kKindFont},     {".FON", kKindFont},
        {".SO", kKindPlugin},    {".DLL", kKindPlugin},   {".EXE", kKindProgram},
        {".COM", kKindProgram},  {".BAT", kKindProgram},
    };
    auto it = byExt.find(AnsiUpperCase(ExtractFileExt(name)));
    return it == byExt.end() ? static_cast<uint8_t>(kKindData) : it->second;
}

// The definition's presence is checked before anything is read. The folder index is built once and
// serves both the definition and publication.files.
TStoreWriter CompilePublication(const std::string& sourceDir, const TCompileOptions& options) {
    const fs::path root(sourceDir);
    const fs::path defPath = root / kSourceName;
    std::error_code ec;
    if (!fs::is_regular_file(defPath, ec))
        throw ECompileError(defPath.string() + ": no publication definition");
    const std::string definition = NormaliseDefinition(ReadWholeFile(defPath));
    const TSourceFiles files(root);
    // A separate parse runs only to collect warnings; the model it fills is dropped, and the
    // embedding below does its own scan.
    if (options.Warnings) {
        TDefinitionOptions check;
        check.PubType = options.PubType;
        check.Warnings = options.Warnings;
        TPublicationModel model;
        ParseDefinitionText(definition, check, model);
    }

    TStoreHeader header;
    header.PubType = options.PubType;
    header.SingleInstance = options.SingleInstance;

    std::vector<TPending> pending;
    std::set<std::string> seen; // upper-cased record names
    // The seen set holds upper-cased names, so "Sounds\\X.wav" and "sounds\\x.wav" make one
    // record, spelled as first written.
    auto want = [&](const std::string& name, const fs::path& file, uint8_t kind) {
        if (seen.insert(AnsiUpperCase(name)).second)
            pending.push_back({name, file, kind});
    };

    // Keys that name files must find them; other values embed the files
    // they mention in quotes or as words (actions such as PlaySound).
    size_t lineNo = 0;
    // Splits on CR LF. Normalisation keeps the line count, so lineNo matches the source file's
    // lines counted from 1. A final line without CR LF runs to the end of the text.
    for (size_t pos = 0; pos < definition.size();) {
        size_t end = definition.find("\r\n", pos);
        std::string line = definition.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? definition.size() : end + 2;
        ++lineNo;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // As the runtime reads keys: the name trimmed on both sides, then "=".
        std::string key = AnsiUpperCase(Trim(std::string_view(line).substr(0, eq))) + "=";
        std::string value = line.substr(eq + 1);
        // An empty value names no file and holds no tokens.
        if (value.empty())
            continue;
        // A file-keyed value must resolve, or compiling fails; the test expects
        // "publication.pub:3: PAGEWALLPAPER= names \"gone.bmp\"". The kind comes from the
        // extension of the definition's name, not of the file found.
        if (kFileKeys.count(key) && !IsUrl(value)) {
            const fs::path* file = files.Find(value);
            if (!file)
                throw ECompileError(defPath.string() + ":" + std::to_string(lineNo) + ": " + key +
                                    " names \"" + Cp1252ToUtf8(value) + "\", which is not in " +
                                    root.string());
            want(value, *file, KindForFile(value));
            // Splash and preview names also go into the header, spelled as the definition spells
            // them, which is also the record name.
            if (key == "SPLASHSCREEN=")
                header.SplashPicture = value;
            else if (key == "SSPREVIEW=")
                header.SaverPreviewPicture = value;
            continue;
        }
        // Splits the value into tokens. A quote ends the current token and toggles quoted mode;
        // outside quotes, space, comma, tab, 0xB6, parentheses and "=" also end it. A token is
        // embedded only if it has a dot, is neither a link nor a drive path, resolves, and its
        // file-name part matches the found file's name. So in the test's PGENTERACTION value only
        // sounds\ding.wav is embedded: PlaySound, SetVar and x have no dot, and "1.5" resolves to
        // nothing and is dropped without error.
        std::string token;
        bool quoted = false;
        auto flush = [&] {
            if (token.find('.') != std::string::npos && !IsUrl(token) && !HasDrive(token))
                if (const fs::path* file = files.Find(token);
                    file && AnsiUpperCase(ExtractFileName(token)) ==
                                AnsiUpperCase(Utf8ToCp1252(file->filename().string())))
                    want(token, *file, KindForFile(token));
            token.clear();
        };
        for (char c : value) {
            if (c == '"') {
                flush();
                quoted = !quoted;
            } else if (!quoted && (c == ' ' || c == ',' || c == '\t' || c == '\xB6' || c == '(' ||
                                   c == ')' || c == '=')) {
                flush();
            } else {
                token += c;
            }
        }
        flush();
    }

    // Files the definition does not name (fonts, plug-ins, text resources)
    // are listed one per line: "path", "path | kind" or ":name | path".
    const fs::path extra = root / kExtraFilesName;
    if (fs::is_regular_file(extra, ec)) {
        std::istringstream in(ReadWholeFile(extra));
        std::string raw;
        // n counts every physical line, comments and blanks included, so error locations match the
        // file.
        for (size_t n = 1; std::getline(in, raw); ++n) {
            std::string line = Trimmed(Utf8ToCp1252(raw));
            if (line.empty() || line[0] == '#')
                continue;
            std::string where = extra.string() + ":" + std::to_string(n);
            size_t bar = line.find('|');
            std::string first = Trimmed(line.substr(0, bar));
            std::string second =
                bar == std::string::npos ? std::string() : Trimmed(line.substr(bar + 1));
            std::string name = first;
            std::string path = first;
            uint8_t kind = 0;
            // ":Helpers | funcs.txt" gives record ":Helpers" from path funcs.txt as a text
            // resource. "unused.txt | program" takes its kind from the word, and "fonts/Sans.ttf"
            // alone takes its kind from the extension.
            if (!first.empty() && first[0] == ':') {
                path = second;
                kind = kKindTextResource;
            } else if (!second.empty()) {
                kind = KindFromWord(second, where);
            }
            const fs::path* file = files.Find(path);
            if (!file)
                throw ECompileError(where + ": \"" + Cp1252ToUtf8(path) + "\" is not in " +
                                    root.string());
            // A kind of 0 means none was given, so the record name's extension decides. A name the
            // definition already used keeps its first entry and kind.
            want(name, *file, kind ? kind : KindForFile(name));
        }
    }

    // The definition is always the first record, stored under kDefinitionName (RUNTIME.PUB in the
    // test), followed by the queued files in order.
    TStoreWriter writer(header);
    writer.Add(kDefinitionName, kKindDefinition, definition);
    for (size_t i = 0; i < pending.size(); ++i) {
        const TPending& p = pending[i];
        // Progress gets (i, total, name) before each file, then once more at (total, total, "") so
        // a progress display can finish.
        if (options.Progress)
            options.Progress(i, pending.size(), Cp1252ToUtf8(p.Name));
        std::string data = ReadWholeFile(p.File);
        TPictureInfo pic;
        // Only pictures are probed; every other record gets zero width and height and no alpha.
        if (p.Kind == kKindPicture)
            pic = ProbePicture(data);
        writer.Add(p.Name, p.Kind, std::move(data), TCompression::Auto, pic.Width, pic.Height,
                   pic.Alpha);
    }
    if (options.Progress)
        options.Progress(pending.size(), pending.size(), {});
    return writer;
}

// The runtime's bytes go first, and Build is given their length so the directory's offsets are
// absolute within the output file. The mode copies all of the runtime's permission bits; with no
// runtime, or if stat fails, it is 0644. Writing to outPath + ".part" and renaming means an
// existing outPath is replaced only after a complete write. If the write fails, the ".part" file
// is left behind.
void WritePublication(const TStoreWriter& writer, const std::string& runtimePath,
                      const std::string& outPath) {
    std::string prefix;
    mode_t mode = 0644;
    if (!runtimePath.empty()) {
        prefix = ReadWholeFile(runtimePath);
        struct stat st {};
        if (::stat(runtimePath.c_str(), &st) == 0)
            mode = st.st_mode & 07777;
    }
    std::string data = writer.Build(static_cast<int64_t>(prefix.size()));
    const std::string temp = outPath + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush())
            throw ECompileError("cannot write " + temp);
    }
    ::chmod(temp.c_str(), mode);
    std::error_code ec;
    fs::rename(temp, outPath, ec);
    if (ec)
        throw ECompileError("cannot write " + outPath + ": " + ec.message());
}

} // namespace qv
