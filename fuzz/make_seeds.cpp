// Writes seed inputs for the fuzz targets, so no binary corpus lives in the
// repository: make_fuzz_seeds DIR creates DIR/<target>/ with a few inputs each.
//
// The store seeds are small valid publications covering the header variants
// and record layouts, each preceded by the fuzz target's option byte.
// The definition seeds are definition texts, each after its option byte.
// The expression seeds are expressions after their option byte (decimals).
// The vars seeds are assignments, a text and a variables file (fuzz/VarsDriver.h).
// The registry seeds are hive files.
#include "StoreWriter.h"
#include "store/Definition.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace qv;

// The picture decoders' seeds (imaging_seeds.cpp): one folder per target under `root`.
bool WriteImagingSeeds(const fs::path& root);
// The rich-text seeds (text_seeds.cpp): root/rtf and root/caret.
bool WriteTextSeeds(const fs::path& root);
// Like the two declarations above, it takes the seed root rather than one target's folder. main
// runs it after the mask seeds and exits with status 1 when it returns false.
bool WriteMediaSeeds(const fs::path& root);

namespace {

// Opens the file in binary mode and truncates any existing file. The stream state after the write
// is false if the file did not open or the write fell short.
bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes `inputs` as DIR/seed-0, seed-1, ...
bool WriteSeedFiles(const fs::path& dir, const std::vector<std::string>& inputs) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A directory failure makes ok false at once. Because ok is the left operand of && below, no
    // file is written after the first failure.
    bool ok = !ec;
    int n = 0;
    for (const std::string& input : inputs)
        ok = ok && WriteFile(dir / ("seed-" + std::to_string(n++)), input);
    return ok;
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A stand-in for the runtime the data is appended to.
std::string Prefix(size_t size) {
    // Fills the buffer by cycling through the literal's first four bytes with i % 4. Prefix(6) is
    // therefore those four bytes followed by the first two again, and the literal's terminator is
    // never read.
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>("MZ\x90\x00"[i % 4]);
    return out;
}

std::string Publication(const TStoreWriter& writer, const std::string& prefix) {
    // Build is given the prefix's length, so the same writer builds different bytes for the 64,
    // 16, 8, 4 and 0 byte prefixes used below.
    return prefix + writer.Build(static_cast<int64_t>(prefix.size()));
}

uint32_t U32At(const std::string& bytes, size_t pos) {
    // Reads four bytes as a little-endian value. The loop starts at the highest byte and shifts
    // each lower one in after it, so the bytes 01 02 00 00 give 0x0201, which is 513.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(bytes[pos + static_cast<size_t>(i)]);
    return v;
}

// The same file with its directory deflated at level 0: the fields then lie
// in the input as they are, where mutations reach them one at a time.
std::string WithStoredDirectory(const std::string& file) {
    // The trailer starts with a position. The directory block lies kDirectoryGap past that
    // position and opens with its inflated size, followed by the zlib stream that runs up to the
    // trailer.
    const size_t dirPos = U32At(file, file.size() - kTrailerSize) + kDirectoryGap;
    std::string dir(U32At(file, dirPos), '\0');
    uLongf dirSize = static_cast<uLongf>(dir.size());
    const size_t zStart = dirPos + 4;
    const size_t zSize = file.size() - kTrailerSize - zStart;
    // A stream that does not inflate gives an empty string, and put still opens that string and
    // writes it.
    if (uncompress(reinterpret_cast<Bytef*>(dir.data()), &dirSize,
                   reinterpret_cast<const Bytef*>(file.data() + zStart), zSize) != Z_OK)
        return {};
    // Everything up to and including the size field is kept, so the position in the unchanged
    // trailer still finds the directory. Only the compressed stream is replaced, by a level-0
    // stream of the same inflated bytes.
    return file.substr(0, zStart) + ZlibCompress(dir, 0) + file.substr(file.size() - kTrailerSize);
}

// Each block builds one publication with a writer, and put turns it into one seed. The last
// argument of put is the number of records the block added, which the opened store must report.
bool WriteStoreSeeds(const fs::path& dir) {
    const std::string definition = "[Publication]\r\nTitle=Seed\r\nPage=Main\r\n";
    const std::string text = Repeat("the quick brown fox ", 12);
    int n = 0;
    bool ok = true;
    // A seed the store does not open would only waste the run, so each one
    // is opened the way the target opens it before it is written.
    auto put = [&](uint8_t options, const std::string& file, size_t records) {
        // Only the level-0 form is written: both cover the same code, and
        // libFuzzer would keep the smaller, compressed one.
        const std::string stored = WithStoredDirectory(file);
        TEmbeddedStore store;
        TEmbeddedStore::TOpenOptions open;
        // Bit 0 of the option byte turns chaining on and bit 1 picks the package name. The options
        // 0 to 3 used below cover every combination of the two bits.
        open.Chaining = options & 1;
        int rc = store.OpenStore(MemorySource(stored), options & 2 ? "show.pkg" : "show.exe",
                                 "C:\\pubs", open);
        // A seed that fails to open, or reports a different record count, makes the run fail, but
        // its file is still written.
        if (rc != 0 || store.Records().size() != records) {
            std::fprintf(stderr, "make_fuzz_seeds: store seed %d does not open (%d)\n", n, rc);
            ok = false;
        }
        // WriteFile comes before && ok so that it runs even after an earlier seed failed. The seed
        // is the option byte followed by the level-0 file.
        ok = WriteFile(dir / ("seed-" + std::to_string(n++)),
                       std::string(1, static_cast<char>(options)) + stored) &&
             ok;
    };

    // A plain runtime: one definition, one stored, one compressed record.
    {
        TStoreWriter w;
        w.Add(kDefinitionName, kKindDefinition, definition, TCompression::Always);
        w.Add("notes.txt", kKindData, "short", TCompression::Never);
        w.Add("texts\\story.txt", kKindTextResource, text, TCompression::Always);
        // The same three records are built twice: once after a 64-byte prefix without chaining,
        // and once with no prefix and chaining on.
        put(0, Publication(w, Prefix(64)), 3);
        put(1, Publication(w, {}), 3); // chained, but not a package
    }
    // A preview with a start page, pictures and a name given twice.
    {
        TStoreHeader h;
        h.HasStartPage = true;
        h.StartPage = 2;
        h.DebuggerFolder = "C:\\debug";
        h.ResourceFolder = "C:\\res";
        h.IconFile = "app.ico";
        h.SplashPicture = "splash.png";
        TStoreWriter w(h);
        w.Add(kDefinitionName, kKindDefinition, definition);
        w.Add("pictures\\logo.png", kKindPicture, "\x89PNG\r\n\x1a\n", TCompression::Never, 16, 8,
              true);
        // The name holds three backslashes after the colon, because each pair in the literal is
        // one backslash.
        w.Add("embedded:\\\\\\logo.png", kKindPicture, Repeat("px", 40), TCompression::Always, 4, 4,
              false);
        w.Add("NOTES.TXT", kKindData, "first", TCompression::Never);
        w.Add("notes.txt", kKindData, "second", TCompression::Never);
        w.Add("empty.dat", kKindData, {}, TCompression::Never);
        // Six records are expected from six adds. NOTES.TXT and notes.txt, which differ only in
        // case, therefore count separately, and the empty file counts as a record too.
        put(0, Publication(w, Prefix(16)), 6);
    }
    // A screen saver, and a normal publication that changes the resolution.
    {
        TStoreHeader h;
        h.PubType = kPubScreenSaver;
        h.SingleInstance = true;
        h.SaverPreviewPicture = "preview.bmp";
        TStoreWriter w(h);
        w.Add(kDefinitionName, kKindDefinition, definition, TCompression::Always);
        // The length argument is needed because the literal starts with a zero byte, which would
        // otherwise end the string at once. Thirty copies give 60 bytes.
        w.Add("fonts\\face.ttf", kKindFont, Repeat(std::string("\x00\x01", 2), 30),
              TCompression::Always);
        put(2, Publication(w, Prefix(8)), 2);
    }
    {
        TStoreHeader h;
        h.ChangeResolution = true;
        h.ScreenWidth = 800;
        h.ScreenHeight = 600;
        h.ColorDepth = 32;
        TStoreWriter w(h);
        w.Add(kDefinitionName, kKindDefinition, definition);
        w.Add("plug\\helper.dll", kKindPlugin, "MZ", TCompression::Never);
        w.Add("plug\\data.bin", kKindPluginSupport, Repeat("\xff", 50), TCompression::Always);
        put(0, Publication(w, {}), 3);
    }
    // A package: chained under a ".pkg" name, no publication header.
    {
        TStoreHeader h;
        h.IsPackage = true;
        TStoreWriter w(h);
        w.Add("part.pub", kKindDefinition, definition, TCompression::Always);
        w.Add("a/b\\c.txt", kKindData, text, TCompression::Never);
        // Option 3 sets both bits, so the package opens chained under the .pkg name.
        put(3, Publication(w, Prefix(4)), 2);
    }
    return ok;
}

// The lines of a definition text, each ended by CR LF.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines)
        out += std::string(line) + "\r\n";
    return out;
}

// The definition target's option byte: run mode and publication type.
char DefinitionOption(TRunMode mode, uint8_t pubType) {
    // For example, pubType 2 with kRunNormal gives 12 + kRunNormal. The mode and the type stay
    // apart only while the mode value is below 6.
    return static_cast<char>(mode + 6 * pubType);
}

bool WriteDefinitionSeeds(const fs::path& dir) {
    const std::string header = Lines({
        "TITLE=Seed Header",
        "AUTHOR=Quarvel",
        "SCREENWIDTH=800",
        "SCREENHEIGHT=600",
        "SCREENCOLORS=65536",
        "ICON=app.ico",
        "APPCURSOR=cursors\\hand.cur",
        "ALLOWESC=Yes",
        "ALLOWPAGEUPDN=No",
        "WINDOWSTYLE=1",
        "WINDOWORDER=0",
        "WINDOWPROPS=$1F",
        "AUTORETURN=Yes",
        "RETURNTIME=120",
        "RETURNACTION=GotoPage \"Home\"\xB6ShowMessage \"Back again\"",
        "MOUSEEXIT=Yes",
        "NOCTRLALTDEL=No",
        "SHOWERRORS=Yes",
        "STARTUPACTION=SetVar \"n\" \"0\"\xB6LoadVariables \"state.ini\"",
        "SHUTDOWNACTION=SaveVariables \"state.ini\"",
        "SUBROUTINEACTION=:Hello\xB6ShowMessage \"Hi\"\xB6Return",
        "BKNDCOLOR=0x00FF00",
        "SHAPETRANSCOLOR=-1",
        "CUSTOMFONTNAME=Arial",
        "CUSTOMFONTSIZE=10",
        "CACHESIZE=40",
        "EXTRACTOP=132",
        "EXTRACTDIR=C:\\Temp",
        "EMBEDDEDFILES=a.txt=C:\\a.txt\xB6"
        "b.txt=C:\\b.txt",
        "PUBVERSION=1.2",
        "L_OK=OK",
        "L_CANCEL=Cancel",
        "L_YES=Yes",
        "L_NO=No",
        "L_ERRORTITLE=Error",
        "L_PLEASEWAIT=Please wait...",
        "NEWPAGE=Home",
    });
    const std::string menus = Lines({
        "TITLE=Seed Menus",
        "MENUBEGIN",
        "MENUNAME=File",
        "MENUTEXT=&File",
        "MENUBEGIN",
        "MENUNAME=Open",
        "MENUTEXT=&Open...",
        "MENUKEY=79",
        "MENUACTION=OpenFile \"\" \"*.txt\" \"f\"\xB6If \"[f]\" \"<>\" \"\"\xB6GotoPage "
        "\"View\"\xB6"
        "EndIf",
        "MENUNAME=Recent",
        "MENUBEGIN",
        "MENUNAME=One",
        "MENUSTATE=3",
        "MENUVAR=RecentOne",
        "MENUEND",
        "MENUNAME=Quit",
        "MENUACTION=Exit",
        "MENUEND",
        "MENUNAME=Help",
        "MENUTEXT=&Help",
        "MENUEND",
        "TRAYMENUBEGIN",
        "MENUNAME=Show",
        "MENUACTION=RestoreWindow",
        "MENUBEGIN",
        "MENUNAME=Pages",
        "MENUEND",
        "MENUEND",
        "NEWPAGE=View",
    });
    const std::string pages = Lines({
        "TITLE=Seed Pages",
        "MASTERPAGE",
        "SHOWMASTERPAGE=No",
        "OBJECTTYPE=5",
        "NAME=Frame",
        "X=0",
        "Y=0",
        "W=640",
        "H=40",
        "NEWPAGE=Welcome",
        "PAGECOLOR=8388608",
        "PAGEWALLPAPER=pictures\\backdrop.png",
        "WALLPAPERSTYLE=2",
        "PGENTERACTION=SetVar \"Visits\" \"[Visits]+1\"\xB6PlaySound \"chime.wav\"",
        "PGEXITACTION=StopSound",
        "OBJECTTYPE=3",
        "NAME=Next",
        "TEXT=Next page",
        "X=500",
        "Y=420",
        "OBJACTION=GotoPage \"Second\"",
        "OBJECTTYPE=20",
        "NAME=Panel",
        "GROUPBEGIN",
        "OBJECTTYPE=2",
        "NAME=Caption",
        "TEXT=Line one\xB6Line two",
        "OBJECTTYPE=21",
        "NAME=Box",
        "CONTAINERBEGIN",
        "OBJECTTYPE=24",
        "NAME=Article",
        "FILENAME=texts\\story.txt",
        "CONTAINEREND",
        "GROUPEND",
        "VISIBLE=No",
        "NEWPAGE=Second",
        "PAGEGRADIENT1=$FF0000",
        "PAGEGRADIENT2=$0000FF",
        "OBJECTTYPE=8",
        "NAME=Entry",
        "EDITLEN=20",
        "EDITMULTILINE=Yes",
        "OBJECTTYPE=11",
        "NAME=Ticker",
        "INTERVAL=500",
        "OBJACTION=SetVar \"t\" \"[t]+1\"",
        "NEWPAGE=Second",
        "NEWPAGE=second",
    });
    // Lines a careful author would not write; the load goes on past each.
    const std::string odd = "PAGECOLOR=1\r\nX=5\r\nNOSUCHKEY=1\r\nSCREENWIDTH=wide\r\n"
                            "MENUNAME=Stray\r\nGROUPEND\r\nNEWPAGE=P\r\nGROUPBEGIN\r\n"
                            "OBJECTTYPE=99\r\nNAME=Lost\r\nOBJECTTYPE=$14\r\nGROUPBEGIN\r\n"
                            "GROUPBEGIN\r\nOBJECTTYPE=2\r\nCONTAINEREND\r\nMENUBEGIN\r\n"
                            "MENUBEGIN\r\nMENUNAME=Orphan\r\nMENUEND\r\nMENUEND\r\n"
                            "TITLE=a\rb\nc\r\n\r\n=\r\n  title = Spaced\r\nTEXT=\xB6\xB6\r\nEND";

    // Nested just past the depth the reader keeps, where it starts to
    // flatten, and short enough for the fuzzer's length limit of 8 KB.
    const std::string deepGroups =
        "NEWPAGE=Deep\r\n" + Repeat("OBJECTTYPE=20\r\nGROUPBEGIN\r\n", 258) + "OBJECTTYPE=2\r\n" +
        Repeat("GROUPEND\r\n", 3) + "OBJECTTYPE=3\r\nNAME=After\r\n";
    // The group seed opens 258 nested groups and closes 3, in 7050 bytes before the option byte.
    // The menu seed opens 259 menu levels and closes 3, in 5984 bytes. Both stay under 8 KB.
    const std::string deepMenus = "MENUBEGIN\r\n" + Repeat("MENUNAME=M\r\nMENUBEGIN\r\n", 258) +
                                  Repeat("MENUEND\r\n", 3) + "MENUNAME=N\r\n";

    // Text refers to the strings above rather than copying them, which works because the seeds
    // array lives in the same scope as those strings.
    struct TSeed {
        char Option;
        const std::string& Text;
        bool Clean; // loads without a warning
    };
    const TSeed seeds[] = {
        {DefinitionOption(kRunNormal, 0), header, true},
        {DefinitionOption(kRunSaverShow, 1), header, true},
        {DefinitionOption(kRunNormal, 2), menus, true},
        {DefinitionOption(kRunSaverConfigure, 0), menus, true},
        {DefinitionOption(kRunNormal, 0), pages, true},
        {DefinitionOption(kRunSaverPreview, 2), odd, false},
        {DefinitionOption(kRunNormal, 0), deepGroups, true},
        {DefinitionOption(kRunNormal, 0), deepMenus, true},
    };
    bool ok = true;
    int n = 0;
    for (const TSeed& seed : seeds) {
        std::vector<TDefinitionWarning> warnings;
        TDefinitionOptions options;
        options.Warnings = &warnings;
        TPublicationModel model;
        ParseDefinitionText(seed.Text, options, model);
        // Clean seeds must load with no warning, and the odd seed with at least one. A mismatch
        // makes the run fail, yet the file is still written.
        if (seed.Clean != warnings.empty()) {
            std::fprintf(stderr, "make_fuzz_seeds: definition seed %d gives %zu warnings\n", n,
                         warnings.size());
            ok = false;
        }
        // Adding the char to the string puts the option byte first. WriteFile is evaluated before
        // ok, so every seed is written.
        ok = WriteFile(dir / ("seed-" + std::to_string(n++)), seed.Option + seed.Text) && ok;
    }
    return ok;
}

// Every token, function and number form, both formats and a deep nesting.
bool WriteExpressionSeeds(const fs::path& dir) {
    const char* const expressions[] = {
        "((12.5+3)*4-7/2)^2+ROUND(10/3)",
        "2^3^2-10-4-3+2*7&3-7&3*2",
        "-7.9&3 + 2*-3 - 2--1",
        "abs(-3)+atan(1)*cos(0)+exp(1)+ln(2)+round(2.5)+sin(1)",
        "SQRT(16)+SQR(3)+TRUNC(-2.7)+FRAC(-2.7)+ABSSQR(-3)",
        ".5e1+1.E2-1E-3*123456789012345678901234567890",
        "1/3E4000+1E4932",
        "1,5+0,25*2",
        "+5",
        "(((((((((((((((((1)))))))))))))))))",
        "1/0+SQRT(-1)",
    };
    bool ok = true;
    int n = 0;
    // In the expression target, the byte modulo 22, less one, gives the decimals, and the byte
    // divided by 22 picks the rounding mode. 0 gives -1, the general format; 3 gives 2 decimals;
    // 41 gives 18 decimals with FE_UPWARD. Eleven expressions give seed-0 to seed-32.
    for (const char* expression : expressions)
        for (char option : {0, 3, 22 + 19})
            ok = WriteFile(dir / ("seed-" + std::to_string(n++)),
                           option + std::string(expression)) &&
                 ok;
    return ok;
}

// The eval target's input: an option byte (flags and event kind), the
// script, a zero byte and the subroutine section.
bool WriteEvalSeeds(const fs::path& dir) {
    // This writer creates its own folder, because main does not. A failure there is kept in ok,
    // but the files are still attempted.
    std::error_code ec;
    fs::create_directories(dir, ec);
    const char* const scripts[] = {
        ("SetVar \"x\" \"0\"\r\nLoop \"1\" \"5\" \"i\"\r\nMath \"[x]+[i]\" \"0\" \"x\"\r\n"
         "If \"[x]\" \">\" \"6\"\r\nExitLoop\r\nElse\r\nStrLen \"[x]\" \"n\"\r\nEndIf\r\n"
         "EndLoop\r\n"),
        ("While \"[n]\" \"<\" \"3\"\r\nSetVar \"n\" \"[n]+1\"\r\nWhileEx \"[n] = 2 OR ([n] > "
         "5)\"\r\n"
         "ExitWhile\r\nEndWhile\r\nEndWhile\r\nGoSub \"A\"\r\nGotoLine \"End\"\r\n:End"),
        ("IfEx \"[#34]a b[#34] = [#34]!A B[#34] AND 1 < 2\"\r\nGoSub \"B\"\r\nEndIf\r\n"
         "StrParse \"a,b,c\" \",\" \"p\" \"c\"\r\nDeleteArray \"p\" \"All\"\r\nReturn"),
        "GotoLine \"0\"",
        ("SetVar \"n\" \"100\"\r\nLoop \"1\" \"3\" \"i\"\r\nIf \"[i]\" \"=\" \"2\"\r\n"
         "DefineVar \"n\" \"Integer\" \"\" \"Local\" \"0\"\r\nEndIf\r\n"
         "Math \"[n]*2-[i] + 7\" \"0\" \"n\"\r\nSetVar \"s\" \"[s]a[n]\"\r\nSetVar \"n\" \"\"\r\n"
         "While \"[k]\" \"<=\" \"-2\"\r\nEndWhile\r\nEndLoop\r\n"),
    };
    // Subroutine B's only line after its label is a GoSub to B itself.
    const std::string subroutines = ":A\r\nSetVar \"s\" \"[s]x\"\r\nReturn\r\n:B\r\nGoSub \"B\"";
    bool ok = !ec;
    int n = 0;
    // Five scripts with five option bytes give 25 seeds. Each is the option byte, the script, a
    // zero byte and the subroutines; the zero is added as a char, so it stays inside the string
    // instead of ending it.
    for (const char* script : scripts)
        for (char option : {0, 1, 4, 8, 16})
            ok = WriteFile(dir / ("seed-" + std::to_string(n++)),
                           option + std::string(script) + '\0' + subroutines) &&
                 ok;
    return ok;
}

// The vars target's input (fuzz/VarsDriver.h): a control byte (the count of
// assignments and flags), the assignments as operation, format, name and
// value, then the text to substitute and the file to load, all but the file
// ended by a zero byte.
struct TVarsAssignment {
    uint8_t Type; // one more than the type code; 0 defines nothing
    // Flags are ORed into the same byte as Type. The type codes in WriteVarsSeeds run from 1 to 7
    // and the flags start at 8, so the two never overlap.
    uint8_t Flags;
    std::string Format, Name, Value;
};

std::string VarsInput(const std::vector<TVarsAssignment>& assignments, const std::string& text,
                      const std::string& file, uint8_t flags = 0) {
    // The control byte ORs the assignment count with the flags, so the count must stay below 8,
    // the lowest flag. The last seed gives 5 | 8 | 32 = 45.
    std::string out(1, static_cast<char>(assignments.size() | flags));
    for (const TVarsAssignment& a : assignments) {
        const uint8_t op = static_cast<uint8_t>(a.Type | a.Flags);
        // With a nonzero op, the entry is the op byte, the format, then zero, name, zero, value,
        // zero. With op 0, neither the op byte nor the format is written. So {kInteger, 0, "",
        // "n", "42"} gives the byte 3, a zero, n, a zero, 4, 2 and a zero.
        if (op != 0)
            out += static_cast<char>(op) + a.Format;
        out += '\0' + a.Name + '\0' + a.Value + '\0';
    }
    // The text is ended by a zero byte but the file is not, so the file runs to the end of the
    // input.
    return out + text + '\0' + file;
}

bool WriteVarsSeeds(const fs::path& dir) {
    // The three enums are bit values for two different bytes. The type codes and the second enum
    // share each assignment's op byte, while the third enum shares the control byte with the
    // count, so kLocal and kPreview both being 8 is no clash.
    enum : uint8_t { kUndefined = 1, kString, kInteger, kCurrency, kDecimal, kBoolean, kDate };
    enum : uint8_t { kLocal = 8, kLoose = 16, kScope = 32, kClear = 64, kBounds = 128 };
    enum : uint8_t { kPreview = 8, kQuiet = 16, kClearAll = 32 };
    const std::string everySystemVariable =
        "[PageTitle][PageNumber][P][Time][Time24][Hour][Minute][Second][DateShort]"
        "[DateLong][Month][MonthNum][Day][DayNum][Year][Clipboard][WindowLeft][WindowTop]"
        "[WindowWidth][WindowHeight][WindowState][PubWidth][PubHeight][PubTitle]"
        "[MailServer][CDRomDrive][CommandLine][CurrentDir][NetworkDrive][PubAuthor]"
        "[PubColors][PubDir][PubDrive][ScreenColors][ScreenHeight][ScreenWidth]"
        "[SystemDir][TempDir][UserName][WinHandle][WindowsDir][WindowsPlatform]"
        "[WindowsVer][ClientWidth][ClientHeight][QVMode][Self][SystemLanguage]"
        "[HDSerialNum][QuarvelVersion][Embedded][MyDocuments][ProgramFiles][QVType]"
        "[WindowOrder][FocusedObject][AppTitle][SystemLanguageExt][PubVersion]"
        "[PageNumberLeft][PageNumberRight][PageNumberOffset][PageCount][DecimalSymbol]"
        "[PubLeft][PubTop]";
    // There are five inputs, each combining assignments, a text and a file; only the last two pass
    // control flags.
    const std::string inputs[] = {
        // Every type, with formats.
        VarsInput({{kInteger, 0, "", "n", "42"},
                   {kCurrency, kLoose, "", "Price", "1,5"},
                   {kDecimal, 0, "3", "d", "2.5"},
                   {kBoolean, 0, "", "b", "yes"},
                   {kDate, 0, "dd/mm/yyyy", "when", "25-12-2003"},
                   {kDate, kLoose, "yyyy-mm-dd \"at\" hh:nn ampm", "when2", "2003\\12\\25"},
                   {0, 0, "", "File42", "found"}},
                  "Total: [#36][Price] n=[n] [File[n]] [when] [b][d]",
                  "File42=x\r\nn=7\r\nb=maybe\r\nv=a[#13][#10]b\r\nPrice=2.25\r\n"),
        // Scopes, arrays and clearing.
        VarsInput({{0, 0, "", "i", "3"},
                   {0, 0, "", "[File[i]]", "third"},
                   {kInteger, kLocal | kScope, "", "i", "1"},
                   {kUndefined, kLocal, "", "g", "local"},
                   {0, kBounds, "", "File", "v"},
                   {0, kClear, "", "a|b| c", ""},
                   {kString, kClear | kBounds, "", "", "x"}},
                  "[x[i]] a]b [[#91]] x[abc [ i][]i]",
                  "File-2=minus\rFILE5=five\nfile5=again\r\n=empty\r\nno equals\r\nx= spaced "),
        // System variables, read and written.
        VarsInput({{0, 0, "", "PageNumberOffset", "2"},
                   {0, 0, "", "DecimalSymbol", ","},
                   {kCurrency, 0, "", "c", "2.5"},
                   {0, 0, "", "WindowOrder", " ontop "},
                   {0, 0, "", "PageTitle", "refused"},
                   {kString, 0, "", "Year", ""},
                   {0, 0, "", "Clipboard", "copied"}},
                  "[Time] [Time24] [DateShort] [DateLong] [Month] [Day] [Year] [P] "
                  "[DecimalSymbol] [QVType] [CommandLine] [LastError] [TempDir]",
                  "DecimalSymbol=.\r\nMailServer=mail\r\nLastError=boom\r\nCurrentDir=C:\\\r\n"),
        // Failed conversions, refused types and LastError.
        VarsInput({{kInteger, 0, "", "n", "abc"},
                   {kBoolean, kLoose, "", "flag", "maybe"},
                   {kDate, 0, "m/d/y", "day", "2/30/2004"},
                   {0, kLoose, "Float", "f", "1"},
                   {kUndefined, 0, "", "LastError", "x"},
                   {kDecimal, 0, "x", "n", "7"},
                   {kUndefined, 0, "", "n", ""}},
                  "[LastError]|[n]|[flag]|[day]", "n=$1F\r\nflag=UnChecked\r\nday=1/2/05\r\n",
                  kQuiet),
        // Every system variable read, in preview mode, with locals to report.
        VarsInput({{kInteger, kLocal, "", "count", "5"},
                   {0, 0, "", "PubTitle", "Seed"},
                   {0, 0, "", "WindowState", "maximized"},
                   {kDecimal, kScope | kLocal, "4", "ratio", "0.125"},
                   {0, 0, "", "AppTitle", "App"}},
                  everySystemVariable, "MailServer=\r\nPageNumberOffset=-1\r\nAppTitle=\r\n",
                  kPreview | kClearAll),
    };
    // The folder is created after the inputs are built. A failure is kept in ok, and the writes
    // are still attempted.
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool ok = !ec;
    int n = 0;
    for (const std::string& input : inputs)
        ok = WriteFile(dir / ("seed-" + std::to_string(n++)), input) && ok;
    return ok;
}

bool WriteRegistrySeeds(const fs::path& dir) {
    // Each doubled backslash in these literals is one backslash in the file, so escapes such as
    // \x00 reach the file as text rather than as bytes. The third seed adds a comment line, CR LF
    // endings, a blank line, a tab and two spaces between fields.
    const std::vector<std::string> inputs = {
        "QUARVEL-REGISTRY 1\n",
        "QUARVEL-REGISTRY 1\n"
        "key \"\"\n"
        "value \"AtRoot\" text \"x\"\n"
        "key \"Software\\\\Demo\"\n"
        "value \"Title\" text \"Caf\\xe9 \\\"q\\\"\"\n"
        "value \"\" dword 4294967295\n"
        "value \"Path\" expand \"%HOME%\\\\x\"\n"
        "value \"Blob\" binary \"A\\x00B\"\n"
        "key \"SOFTWARE\\\\demo\\\\Deep\"\n",
        "; edited\r\nQUARVEL-REGISTRY 1\r\n\r\nkey \"K\"\r\n\tvalue \"v\"  dword 7\r\n",
    };
    return WriteSeedFiles(dir, inputs);
}

// Input masks as entry fields hold them: phone, date, case and escapes.
bool WriteEditMaskSeeds(const fs::path& dir) {
    // The fifth mask is a lone backslash, because the literal's pair is one character.
    const std::vector<std::string> inputs = {
        "!(999)000-0000;1;_",
        "!99/99/0000;0; ",
        ">LL<ll-00",
        "<>CCcc\\;\\;AAaa#9;x;*",
        "\\",
        "!;1;_",
        "\xe9\\{[]}HhBbDd",
    };
    return WriteSeedFiles(dir, inputs);
}

} // namespace

int main(int argc, char** argv) {
    // The program takes exactly one argument, the root folder. Anything else prints the usage and
    // exits with 2, which is kept apart from the status 1 used for write failures.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code ec;
    // Only these three folders are made up front; the other writers create their own. Each call is
    // skipped once ec holds an error.
    fs::create_directories(root / "store", ec);
    if (!ec)
        fs::create_directories(root / "definition", ec);
    if (!ec)
        fs::create_directories(root / "expression", ec);
    // Short-circuiting stops at the first writer that fails, so the later folders are not written.
    // Each group below likewise exits with 1 on its first failure and skips the groups after it.
    if (ec || !WriteStoreSeeds(root / "store") || !WriteDefinitionSeeds(root / "definition") ||
        !WriteExpressionSeeds(root / "expression")) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write seeds under %s\n", argv[1]);
        return 1;
    }
    if (!WriteEvalSeeds(root / "eval")) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the eval seeds under %s\n", argv[1]);
        return 1;
    }
    if (!WriteImagingSeeds(root)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the picture seeds under %s\n", argv[1]);
        return 1;
    }
    if (!WriteRegistrySeeds(root / "registry")) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the registry seeds under %s\n",
                     argv[1]);
        return 1;
    }
    if (!WriteTextSeeds(root)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the rich-text seeds under %s\n",
                     argv[1]);
        return 1;
    }
    if (!WriteEditMaskSeeds(root / "edit_mask")) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the mask seeds under %s\n", argv[1]);
        return 1;
    }
    if (!WriteMediaSeeds(root)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the media seeds under %s\n", argv[1]);
        return 1;
    }
    if (!WriteVarsSeeds(root / "vars")) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the vars seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
