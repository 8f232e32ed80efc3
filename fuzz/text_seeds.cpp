// Seeds of the rich-text targets: small RTF documents covering the reader's
// destinations, caret-code articles after their option byte, and SendKeys texts.
// Also the seeds of the media targets: command-string scripts and wave files.
#include "media/WavFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates the directory and writes each seed to its own file, named seed-0, seed-1 and so on by
// position, so running it again overwrites the same files. Returns false on the first failure;
// files written before it stay on disk.
bool WriteAll(const fs::path& dir, const std::vector<std::string>& seeds) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories sets no error when the directory already exists, so only a real failure
    // stops here.
    if (ec)
        return false;
    int n = 0;
    for (const std::string& seed : seeds) {
        // Binary mode keeps every byte as given, including the \r\n pairs and the leading \0 of
        // the caret seeds.
        std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
        out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        // Checked after the write, so this also catches a file that could not be opened.
        if (!out)
            return false;
    }
    return true;
}

} // namespace

bool WriteTextSeeds(const fs::path& root) {
    const std::vector<std::string> rtf = {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset204 Courier;}{\\f2\\fcharset128 Mincho;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
        "\\pard\\qc\\li720\\fi-360\\sb120\\sl-300\\tx1440\\tqr\\tx2880\\f0\\fs24 "
        "{\\b bold}{\\i\\cf1 red}\\f1\\'c0\\f2\\'82\\'a0\\uc2\\u8364\\'80?\\uc1\\u-10179?\\u-8704?"
        "\\tab\\line\\par}",
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt link}}"
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"b\"}{\\fldrslt jump}}"
        "{\\uldb Go}{\\v GotoPage \"2\"\\par Beep}{\\*\\bkmkstart b}b{\\*\\bkmkend b}}",
        "{\\rtf1 {\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 89504e470d0a1a0a}"
        "{\\*\\shppict{\\pict\\jpegblip\\bin4 \xff\xd8\xff\xe0}}{\\nonshppict{\\pict\\wmetafile8 "
        "0100}}"
        "{\\pntext\\'b7\\tab}\\trowd\\intbl a\\cell b\\cell\\row}",
        "{\\rtf1{\\*\\unknown{x}}\\unknownword99 {\\header h}{\\info{\\title t}}a}}}{",
    };
    // Each caret seed starts with its option byte. std::string(1, '\0') is needed for the zero
    // byte, because a string literal starting with \0 would read as empty.
    const std::vector<std::string> caret = {
        std::string(1, '\1') + "^Bbold^b ^Iit^i ^Uul^u ^Xst^x\r\n^F14big^f ^P9red^p\r\n\r\n"
                               "^Ccentre^c ^Gright^g ^^ ^S12tab^t",
        std::string(1, '\0') + "^LChapter 2=:Chapter2^l ^Lrun=SetVar \"A\" \"x|y\"|Beep^l\r\n"
                               "^MChapter2^m {braces} \\ caf\xe9",
    };
    // The last key text stops inside an open brace, so an unfinished name is also fed to the
    // parser.
    const std::vector<std::string> keys = {
        "Hello+World~{TAB 3}{F13}{{}{}}",
        "{SHIFTDN}abc{SHIFTUP}{ctrldn}{AltDn}x{ALTUP}%(^)",
        "{ENTER 2}{N0}{PGDN}{bksp}caf\xe9\x80{x 4}{TAB",
    };
    // The && chain stops at the first directory that fails, so the later directories are not
    // written.
    return WriteAll(root / "rtf", rtf) && WriteAll(root / "caret", caret) &&
           WriteAll(root / "sendkeys", keys);
}

bool WriteMediaSeeds(const fs::path& root) {
    // One command per line, as the command-string target splits its input on '\n'.
    const std::vector<std::string> mci = {
        "open a.wav alias tune wait\nset tune time format samples\nplay tune from 10 to 200 "
        "notify\nstatus tune position\nstop tune\nclose tune",
        "open \"c:\\my files\\v.avi\" type avivideo alias v\nput v destination at 0 0 320 "
        "240\nwindow v state show\nwhere v destination\nplay v repeat\nseek v to end\nclose all",
        "play b.wav wait\ncapability b.wav has video\nstatus x mode",
        "open s.mid alias s\nset s time format smpte 30 drop\nseek s to 0:1:0:2\nstatus s "
        "position\nopen t.cda type cdaudio alias cd\nset cd time format tmsf\nplay cd from "
        "1:0:2:74 to 1:0:3\nstatus cd length\nopen v.avi alias v\nset v time format frames\n"
        "play v from 1 to 2",
    };
    std::string tone = qv::MakeToneWav(440, 20, 8000);
    std::string extensible = tone;
    // In the canonical 44-byte header, bytes 20 and 21 hold the little-endian format tag; 0xFE
    // 0xFF makes it 0xFFFE, the extensible format.
    extensible[20] = char(0xFE), extensible[21] = char(0xFF);
    // tone.substr(0, 44) is a header with no samples after it.
    const std::vector<std::string> wav = {tone, tone.substr(0, 44), extensible,
                                          tone.substr(0, 12) + "LIST\x04\0\0\0abcd" +
                                              tone.substr(12)};
    return WriteAll(root / "mci", mci) && WriteAll(root / "wav", wav);
}
