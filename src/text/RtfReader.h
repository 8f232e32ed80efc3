// Our own reader of rich text (RTF). It walks the groups and control words and
// hands a sink the text, in UTF-8, with the character and paragraph formatting
// in force, plus links, bookmarks and pictures. Destinations it does not know
// are skipped by the group rules and never shown as code. The ui layer builds
// a QTextDocument from the sink's calls; the engine side needs no Qt, so the
// reader is fuzzed and tested on its own.
//
// Links come in two encodings: HYPERLINK fields ({\field{\*\fldinst HYPERLINK
// "x"}{\fldrslt text}}, a \l switch giving a bookmark target ":name") and
// double-underlined text directly followed by hidden text, the hidden text
// being the target (paragraph marks in it become CR LF, so an action text
// keeps its lines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Nesting beyond this many groups is read as if the extra braces were not
// there: formatting still changes but no new state is kept, so a file of
// braces cannot exhaust memory.
constexpr int kMaxRtfDepth = 256;

enum class TRtfUnderline : uint8_t { None, Single, Double, Dotted, Dashed, Wave, Thick, Word };
enum class TRtfAlign : uint8_t { Left, Centre, Right, Justify };
enum class TRtfPictKind : uint8_t { Unknown, Png, Jpeg, Dib, Wmf, Emf, Bitmap };

struct TRtfColor {
    bool Auto = true; // the default colour (the first, empty table entry)
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRtfColor&) const = default;
};

struct TRtfFont {
    int Number = 0;
    std::string Name; // UTF-8, the trailing ";" removed
    int Charset = 0;
    int CodePage = 1252;
    int Family = 0; // 0 nil, 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech
    int Pitch = 0;
};

struct TRtfCharFormat {
    int Font = -1;       // index into Fonts(), -1 for the default
    int HalfPoints = 24; // \fs
    int Color = 0;       // index into Colors(); 0 is the default colour
    int Background = 0;  // \highlight or \cb
    int Link = -1;       // index into Links()
    int8_t Script = 0;   // 1 superscript, -1 subscript
    bool Bold = false, Italic = false, Strike = false, Hidden = false, Protected = false;
    bool Caps = false;
    TRtfUnderline Underline = TRtfUnderline::None;
    bool operator==(const TRtfCharFormat&) const = default;
};

struct TRtfTab {
    int Twips = 0;
    uint8_t Kind = 0; // 0 left, 1 centre, 2 right, 3 decimal
    bool operator==(const TRtfTab&) const = default;
};

struct TRtfParaFormat {
    TRtfAlign Align = TRtfAlign::Left;
    int LeftTwips = 0, RightTwips = 0, FirstTwips = 0;
    int BeforeTwips = 0, AfterTwips = 0;
    int LineTwips = 0;         // \sl: positive at least, negative exactly, 0 single
    bool LineMultiple = false; // \slmult1: LineTwips / 240 lines
    std::vector<TRtfTab> Tabs;
    bool InTable = false;
    bool operator==(const TRtfParaFormat&) const = default;
};

// A table row's definition (\trowd): the right edge of each cell in twips
// from the row's left (\cellx), and whether its cells draw borders.
struct TRtfRowFormat {
    std::vector<int> CellRight;
    bool Borders = false;
};

struct TRtfPicture {
    TRtfPictKind Kind = TRtfPictKind::Unknown;
    std::string Data;          // the picture's bytes, hex decoded
    int Width = 0, Height = 0; // \picw, \pich (pixels, or 0.01 mm for metafiles)
    // A device bitmap's (\wbitmap) bits per pixel and bytes per row.
    int BitsPerPixel = 1, WidthBytes = 0;
    int GoalWidth = 0, GoalHeight = 0; // \picwgoal, \pichgoal in twips
    int ScaleX = 100, ScaleY = 100;
};

struct TRtfDocInfo;

class IRtfSink {
public:
    virtual ~IRtfSink() = default;
    // The tables read so far (fonts and colours come before any text, links
    // before the text they belong to); set by ReadRtf for its run.
    const TRtfDocInfo* Tables = nullptr;
    // A run of text in one format; it holds no paragraph mark. Tabs arrive as
    // '\t', line breaks as U+2028. Hidden text that is no link target arrives
    // too, marked Hidden.
    virtual void Text(std::string_view utf8, const TRtfCharFormat& format) = 0;
    // Ends the current paragraph, which takes `format`; `mark` is the format
    // of its paragraph mark (the height of an empty paragraph).
    virtual void Paragraph(const TRtfParaFormat& format, const TRtfCharFormat& mark) = 0;
    // The document ends; the last paragraph takes `format`.
    virtual void End(const TRtfParaFormat& format, const TRtfCharFormat& mark) = 0;
    virtual void Bookmark(std::string_view name, bool start) = 0;
    virtual void Picture(const TRtfPicture& picture, const TRtfCharFormat& format) = 0;
    // A table cell ends (\cell); a row ends (\row) after its last cell.
    virtual void Cell() {}
    virtual void Row(const TRtfParaFormat& /*format*/, const TRtfRowFormat& /*row*/) {}
};

struct TRtfDocInfo {
    std::vector<TRtfFont> Fonts;
    std::vector<TRtfColor> Colors;  // entry 0 is always the default colour
    std::vector<std::string> Links; // link targets, UTF-8
    int DefaultTabTwips = 720;
    int DefaultFont = -1; // \deff as an index into Fonts
    int CodePage = 1252;  // \ansicpg
    bool Balanced = true; // every group closed, none closed too often
};

// True when the bytes start like rich text ("{\rtf", spaces allowed before).
bool LooksLikeRtf(std::string_view bytes);

// Reads `rtf` into `sink`. Never fails: anything unreadable is skipped and the
// rest is read as well as possible. Text outside the document's group and
// anything before "\rtf" is not part of the document.
TRtfDocInfo ReadRtf(std::string_view rtf, IRtfSink& sink);

} // namespace qv
