/*
 * Reads RTF in one pass and hands its text to an IRtfSink as UTF-8 runs with their character
 * formats, along with paragraphs, cells, rows, pictures and bookmarks. It returns the tables it
 * met on the way in TRtfDocInfo. A stack of TState, copied at each "{" and popped at "}", carries
 * the formatting and the destination that decides where text goes. Text bytes wait in Bytes until
 * the code page or format changes, and are then converted into Run. FlushRun passes runs through a
 * rule that turns double-underlined text followed by hidden text into a link. HYPERLINK fields
 * make links too; both kinds are indices into Info.Links.
 */
#include "text/RtfReader.h"

#include "common/TextUtils.h"

#include "common/CodePage.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace qv {

namespace {

// Where the text of a group goes.
enum class TDest : uint8_t {
    Text,
    // Text is dropped, and every control word but \rtf is ignored.
    Skip,
    FontTable,
    ColorTable,
    Pict,
    FieldInst,
    BookmarkStart,
    BookmarkEnd,
};

struct TState {
    TRtfCharFormat Char;
    TRtfParaFormat Para;
    TDest Dest = TDest::Text;
    bool OwnsDest = false; // this group opened the destination
    bool Star = false;     // "\*" seen: an unknown destination word skips the group
    int Uc = 1;
    // Set on the group that holds the \fldinst group when that group closes, then copied into
    // Char.Link by \fldrslt in a child group.
    int FieldLink = -1; // the link of the \field group this state is in
    // The kind of the next tab stop, set by \tqc, \tqr or \tqdec (1, 2, 3) and taken and cleared
    // by \tx or \tb.
    uint8_t PendingTab = 0;
};

bool IsAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Destinations whose contents are never shown, even without "\*".
bool SkippedDestination(std::string_view w) {
    static constexpr std::string_view kNames[] = {"stylesheet",   "info",
                                                  "header",       "headerl",
                                                  "headerr",      "headerf",
                                                  "footer",       "footerl",
                                                  "footerr",      "footerf",
                                                  "footnote",     "annotation",
                                                  "object",       "nonshppict",
                                                  "pn",           "xe",
                                                  "tc",           "txe",
                                                  "listtable",    "listoverridetable",
                                                  "rsidtbl",      "generator",
                                                  "themedata",    "datastore",
                                                  "latentstyles", "colorschememapping",
                                                  "filetbl",      "revtbl",
                                                  "pgdsctbl",     "userprops",
                                                  "docvar",       "template",
                                                  "comment",      "bkmkcolf",
                                                  "bkmkcoll",     "fldtype",
                                                  "mmathPr",      "xmlnstbl",
                                                  "atnid",        "atnauthor",
                                                  "atndate",      "atnref",
                                                  "picprop",      "blipuid",
                                                  "ftnsep",       "ftnsepc",
                                                  "ftncn",        "aftnsep",
                                                  "aftnsepc",     "aftncn",
                                                  "field0",       "private",
                                                  "password"};
    for (std::string_view n : kNames)
        if (w == n)
            return true;
    return false;
}

// Parses a HYPERLINK field's instruction: the target, or ":name" for a
// bookmark (\l switch). Empty when the field is no link.
std::string HyperlinkTarget(std::string_view inst) {
    // Examples: `HYPERLINK "a.txt" \o "tip"` gives "a.txt", because the \o argument is skipped;
    // `HYPERLINK \l "Intro"` gives ":Intro". Only the first word counts, so `HYPERLINK "a" \l "b"`
    // gives "a".
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < inst.size() &&
               (inst[i] == ' ' || inst[i] == '\t' || inst[i] == '\r' || inst[i] == '\n'))
            ++i;
    };
    skipSpace();
    if (!SameTextAscii(inst.substr(i, 9), "HYPERLINK"))
        return {};
    i += 9;
    std::string target;
    bool bookmark = false;
    while (i < inst.size()) {
        skipSpace();
        if (i >= inst.size())
            break;
        if (inst[i] == '\\') {
            // A switch: \l names a bookmark; \o, \t and \m take an argument.
            const char sw = i + 1 < inst.size() ? inst[i + 1] : 0;
            if (!IsAlpha(static_cast<unsigned char>(sw))) {
                ++i; // a lone backslash: the text after it is no switch
                continue;
            }
            i += 2;
            if (sw == 'l') {
                bookmark = true;
                continue;
            }
            if (sw == 'o' || sw == 't' || sw == 'm') {
                skipSpace();
                if (i < inst.size() && inst[i] == '"') {
                    const size_t end = inst.find('"', i + 1);
                    i = end == std::string_view::npos ? inst.size() : end + 1;
                } else {
                    while (i < inst.size() && inst[i] != ' ')
                        ++i;
                }
            }
            continue;
        }
        std::string word;
        if (inst[i] == '"') {
            const size_t end = inst.find('"', i + 1);
            const size_t stop = end == std::string_view::npos ? inst.size() : end;
            // An unclosed quote takes the rest of the instruction, and i then lies past the end,
            // which ends the loop.
            word = std::string(inst.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else {
            while (i < inst.size() && inst[i] != ' ' && inst[i] != '\t')
                word += inst[i++];
        }
        if (bookmark && target.empty())
            return ":" + word;
        if (target.empty())
            target = std::move(word);
    }
    return target;
}

class TReader {
public:
    TReader(std::string_view rtf, IRtfSink& sink) : In(rtf), Sink(sink) {}

    TRtfDocInfo Read() {
        // The sink may look up fonts and colours in Info while reading. The pointer is cleared
        // before Info is moved out.
        Sink.Tables = &Info;
        Stack.emplace_back();
        // Text outside the outermost group is ignored: only \rtf at group depth one switches its
        // copy of the state to Text.
        Stack.back().Dest = TDest::Skip; // until "{\rtf"
        while (Pos < In.size()) {
            const auto c = static_cast<unsigned char>(In[Pos]);
            if (c == '{') {
                ++Pos;
                OpenGroup();
                continue;
            }
            if (c == '}') {
                ++Pos;
                CloseGroup();
                continue;
            }
            if (c == '\\') {
                ControlWord();
                continue;
            }
            ++Pos;
            // Raw line breaks are layout of the file, not text; paragraphs come from \par.
            if (c == '\r' || c == '\n')
                continue;
            if (SkipFallback()) // the fallback of a \u character
                continue;
            Char(c);
        }
        // An unclosed document still shows what it holds.
        if (Stack.size() != 1 || Extra != 0)
            Info.Balanced = false;
        Extra = 0;
        // Closing the remaining groups ends any open destination, so a truncated font table still
        // gets its names.
        while (Stack.size() > 1)
            CloseGroup();
        FlushText();
        ResolveLink();
        Sink.End(LastPara, LastMark);
        // Afterwards colour index 0 always exists, even without a colour table.
        if (Info.Colors.empty())
            Info.Colors.push_back(TRtfColor{});
        Sink.Tables = nullptr;
        return std::move(Info);
    }

private:
    std::string_view In;
    IRtfSink& Sink;
    TRtfDocInfo Info;
    std::vector<TState> Stack;
    size_t Pos = 0;
    // While it is positive, braces are counted, not pushed. Deeper text uses the deepest kept
    // state, and each matching close only counts down.
    int Extra = 0;        // braces opened beyond kMaxRtfDepth
    int FallbackLeft = 0; // characters still to skip after \uN
    bool HaveRtf = false;
    // The last paragraph's format, kept when the document group closes.
    TRtfParaFormat LastPara;
    TRtfCharFormat LastMark;

    // Text in progress: bytes of the current code page not yet converted,
    // then the converted run in one format.
    std::string Bytes;
    int BytesCodePage = 1252;
    std::string Run;
    TRtfCharFormat RunFormat;
    // Set by any group change or control word, so SyncFormat compares formats only then.
    bool FormatDirty = true;
    char16_t HighSurrogate = 0;

    // A double-underlined run waits for the hidden target that may follow.
    struct TPending {
        std::string Text;
        TRtfCharFormat Format;
    };
    std::vector<TPending> LinkRuns;
    std::string LinkTarget;
    bool CollectingTarget = false;

    // Destination text: font names, colours, field instructions, bookmark names.
    std::string DestText;
    TRtfPicture Pict;
    TRtfRowFormat RowDef;
    // The high half of a hex picture byte; -1 when none is pending.
    int PictNibble = -1;
    TRtfColor Color;
    // The font table entry that name bytes go to; -1 outside a table or before its first \f.
    int FontCursor = -1;
    std::vector<std::string> FontNameBytes;

    TState& Top() { return Stack.back(); }

    // A run's code page follows its font. With no valid font index it is the document's, as set by
    // \ansicpg and the like.
    int CodePageOf(const TRtfCharFormat& f) const {
        if (f.Font >= 0 && f.Font < static_cast<int>(Info.Fonts.size()))
            return Info.Fonts[static_cast<size_t>(f.Font)].CodePage;
        return Info.CodePage;
    }

    void OpenGroup() {
        ConvertBytes();
        FallbackLeft = 0;
        if (Stack.size() >= static_cast<size_t>(kMaxRtfDepth) || Extra > 0) {
            ++Extra;
            return;
        }
        Stack.push_back(Stack.back());
        TState& s = Stack.back();
        // A child shares the destination but does not own it, so only the group that named the
        // destination ends it.
        s.OwnsDest = false;
        s.Star = false;
        FormatDirty = true;
    }

    void CloseGroup() {
        ConvertBytes();
        FallbackLeft = 0;
        if (Extra > 0) {
            --Extra;
            return;
        }
        // A stray "}" with only the base state left marks the document unbalanced and is otherwise
        // ignored.
        if (Stack.size() <= 1) {
            Info.Balanced = false;
            return;
        }
        TState closed = std::move(Stack.back());
        Stack.pop_back();
        // The document group has closed. Its text is flushed, and its last paragraph and character
        // formats are kept for Sink.End.
        if (Stack.size() == 1 && HaveRtf) {
            FlushText();
            ResolveLink();
            LastPara = closed.Para;
            LastMark = closed.Char;
        }
        FormatDirty = true;
        // EndDestination runs after the pop, so Top() there is the enclosing group.
        if (closed.OwnsDest)
            EndDestination(closed);
        if (Stack.size() == 1)
            Top().Dest = TDest::Skip; // the document is over
    }

    void EndDestination(const TState& closed) {
        switch (closed.Dest) {
        case TDest::FontTable:
            for (size_t i = 0; i < Info.Fonts.size() && i < FontNameBytes.size(); ++i) {
                std::string& name = FontNameBytes[i];
                // Char keeps a name only up to its first ";", and that and any trailing spaces are
                // trimmed here. Names in a symbol font are read as code page 1252.
                while (!name.empty() && (name.back() == ' ' || name.back() == ';'))
                    name.pop_back();
                Info.Fonts[i].Name = AnsiToUtf8(name, Info.Fonts[i].CodePage == kSymbolCodePage
                                                          ? 1252
                                                          : Info.Fonts[i].CodePage);
            }
            FontCursor = -1;
            // \deff usually comes before the table, when it found no font. It is resolved now, and
            // the enclosing group takes the default font.
            Info.DefaultFont = FontIndex(DefaultFontNumber);
            Top().Char.Font = Info.DefaultFont;
            break;
        case TDest::Pict:
            // Text before the picture reaches the sink first, keeping the document's order.
            FlushText();
            Sink.Picture(Pict, Top().Char);
            Pict = {};
            PictNibble = -1;
            break;
        case TDest::FieldInst: {
            std::string target = HyperlinkTarget(DestText);
            DestText.clear();
            if (!target.empty()) {
                Info.Links.push_back(std::move(target));
                // The field's group keeps the link index; its \fldrslt child copies it into the
                // character format.
                Top().FieldLink = static_cast<int>(Info.Links.size() - 1);
            }
            break;
        }
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd:
            // Pending links and text go out first, so the mark falls between the text before it
            // and the text after it.
            ResolveLink();
            FlushRun();
            Sink.Bookmark(DestText, closed.Dest == TDest::BookmarkStart);
            DestText.clear();
            break;
        default:
            break;
        }
    }

    int DefaultFontNumber = 0;

    int FontIndex(int number) const {
        // The first match wins when a number is declared twice; -1 for an undeclared number.
        for (size_t i = 0; i < Info.Fonts.size(); ++i)
            if (Info.Fonts[i].Number == number)
                return static_cast<int>(i);
        return -1;
    }

    // Reads "\word[-]digits[ ]" or a control symbol at Pos.
    void ControlWord() {
        ++Pos; // the backslash
        if (Pos >= In.size())
            return;
        const auto c = static_cast<unsigned char>(In[Pos]);
        if (!IsAlpha(c)) {
            ++Pos;
            Symbol(c);
            return;
        }
        const size_t start = Pos;
        while (Pos < In.size() && IsAlpha(static_cast<unsigned char>(In[Pos])))
            ++Pos;
        const std::string_view word = In.substr(start, Pos - start);
        bool hasParam = false;
        int64_t value = 0;
        bool negative = false;
        // A "-" is a sign only when a digit follows; otherwise it is left to be read as text.
        if (Pos < In.size() && In[Pos] == '-' && Pos + 1 < In.size() &&
            IsDigit(static_cast<unsigned char>(In[Pos + 1]))) {
            negative = true;
            ++Pos;
        }
        while (Pos < In.size() && IsDigit(static_cast<unsigned char>(In[Pos]))) {
            hasParam = true;
            // Digits stop adding once the value reaches INT_MAX, and the result is clamped. So
            // \fs99999999999 reads as INT_MAX, and its negative as -INT_MAX.
            if (value < INT_MAX)
                value = value * 10 + (In[Pos] - '0');
            ++Pos;
        }
        value = std::min<int64_t>(value, INT_MAX);
        const int param = static_cast<int>(negative ? -value : value);
        // One space after a control word is its delimiter and is consumed.
        if (Pos < In.size() && In[Pos] == ' ')
            ++Pos;
        // \bin is handled before the fallback count, so its bytes are always stepped over and
        // never read as RTF.
        if (word == "bin") {
            Binary(hasParam ? param : 0);
            return;
        }
        if (FallbackLeft > 0) {
            --FallbackLeft;
            return;
        }
        Word(word, hasParam, param);
    }

    void Binary(int count) {
        // The count is limited to what remains of the input; a missing or negative count skips
        // nothing.
        const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), In.size() - Pos);
        if (Top().Dest == TDest::Pict)
            Pict.Data.append(In.substr(Pos, n));
        Pos += n;
    }

    // Counts down the fallback characters of a \u; true when `c` was one.
    bool SkipFallback() {
        if (FallbackLeft <= 0)
            return false;
        --FallbackLeft;
        return true;
    }

    void Symbol(unsigned char c) {
        if (c == '\'') {
            // Both hex digits must be present. With either missing, nothing more is consumed and
            // no byte is added.
            const int hi =
                Pos < In.size() ? HexDigitValue(static_cast<unsigned char>(In[Pos])) : -1;
            const int lo =
                Pos + 1 < In.size() ? HexDigitValue(static_cast<unsigned char>(In[Pos + 1])) : -1;
            if (hi < 0 || lo < 0)
                return; // a broken escape shows nothing
            Pos += 2;
            // A \'hh fallback is skipped only after both digits are consumed, so the digits are
            // not read as text.
            if (SkipFallback())
                return;
            // \'e9 adds byte 0xE9, converted later with the code page of the current font.
            Char(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        if (SkipFallback())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Char(c);
            return;
        case '*':
            Top().Star = true;
            return;
        case '~':
            Unicode(0x00A0);
            return;
        case '_':
            Unicode(0x2011);
            return;
        // A backslash before a raw line break counts as \par.
        case '\r':
        case '\n':
            Word("par", false, 0);
            return;
        case '\t':
            Word("tab", false, 0);
            return;
        default:
            return; // \- optional hyphens, \: index entries, \| formulae
        }
    }

    // One byte of text in the current destination.
    void Char(unsigned char c) {
        TState& s = Top();
        switch (s.Dest) {
        case TDest::Text:
            AddByte(c);
            return;
        case TDest::Skip:
            return;
        case TDest::FontTable:
            if (FontCursor >= 0) {
                // Bytes after a name's first ";" are dropped.
                if (FontNameBytes[static_cast<size_t>(FontCursor)].find(';') == std::string::npos)
                    FontNameBytes[static_cast<size_t>(FontCursor)] += static_cast<char>(c);
            }
            return;
        case TDest::ColorTable:
            if (c == ';') {
                // Each ";" closes an entry. An entry with no \red, \green or \blue pushes a
                // default TRtfColor, as the leading ";" of a table does.
                Info.Colors.push_back(Color);
                Color = {};
            }
            return;
        case TDest::Pict: {
            // Spaces and line breaks between hex digits are skipped, so "89 50" gives bytes 0x89
            // and 0x50. An odd last digit is dropped when the picture ends.
            const int d = HexDigitValue(c);
            if (d < 0)
                return;
            if (PictNibble < 0) {
                PictNibble = d;
            } else {
                Pict.Data += static_cast<char>(PictNibble * 16 + d);
                PictNibble = -1;
            }
            return;
        }
        case TDest::FieldInst:
        case TDest::BookmarkStart:
        case TDest::BookmarkEnd:
            // Kept in UTF-8 like the text; a name or target is short, so
            // bytes are converted one by one.
            if (DestText.size() >= 65536)
                return;
            // Higher bytes are converted with the current font's code page.
            if (c < 0x80)
                DestText += static_cast<char>(c);
            else
                DestText += AnsiToUtf8(std::string(1, static_cast<char>(c)), CodePageOf(s.Char));
            return;
        }
    }

    void AddByte(unsigned char c) {
        // Control characters are no text (paragraphs and lines have words).
        if (c < 0x20 && c != '\t')
            return;
        const int cp = CodePageOf(Top().Char);
        // The bytes of one batch share one code page: a change of font to another code page
        // converts what was gathered first.
        if (!Bytes.empty() && cp != BytesCodePage)
            ConvertBytes();
        if (HighSurrogate) {
            AppendUtf8(Run, 0xFFFD);
            HighSurrogate = 0;
        }
        BytesCodePage = cp;
        // SyncFormat comes before the byte is added, so a format change closes the old run without
        // it.
        SyncFormat();
        Bytes += static_cast<char>(c);
    }

    void ConvertBytes() {
        if (Bytes.empty())
            return;
        // Code page 0 is treated as 1252.
        if (BytesCodePage == 1252 || BytesCodePage == 0) {
            Run += Cp1252ToUtf8(Bytes);
        } else {
            Run += AnsiToUtf8(Bytes, BytesCodePage);
        }
        Bytes.clear();
    }

    // Starts a new run when the format in force differs from the run's.
    void SyncFormat() {
        if (!FormatDirty)
            return;
        FormatDirty = false;
        // A format set again unchanged, as "{\b0 x}" in plain text, keeps extending the same run.
        if (Top().Char == RunFormat)
            return;
        ConvertBytes();
        FlushRun();
        RunFormat = Top().Char;
    }

    void Unicode(uint32_t unit) {
        TState& s = Top();
        // Pictures, colour tables, skipped groups and font tables take no Unicode characters.
        // Field instructions and bookmark names get them in DestText.
        if (s.Dest == TDest::Skip || s.Dest == TDest::Pict || s.Dest == TDest::ColorTable)
            return;
        if (unit < 0x20 && unit != '\t')
            return;
        std::string* out = &Run;
        if (s.Dest == TDest::Text) {
            SyncFormat();
            ConvertBytes();
        } else if (s.Dest == TDest::FontTable) {
            return;
        } else {
            out = &DestText;
        }
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (HighSurrogate)
                AppendUtf8(*out, 0xFFFD);
            HighSurrogate = static_cast<char16_t>(unit);
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (HighSurrogate)
                AppendUtf8(*out, 0x10000 + ((HighSurrogate - 0xD800u) << 10) + (unit - 0xDC00));
            else
                AppendUtf8(*out, 0xFFFD);
            HighSurrogate = 0;
            return;
        }
        if (HighSurrogate) {
            AppendUtf8(*out, 0xFFFD);
            HighSurrogate = 0;
        }
        // A zero unit is shown as U+FFFD.
        AppendUtf8(*out, unit == 0 ? 0xFFFD : unit);
    }

    // Hands the run to the sink, through the link rule for double-underlined
    // text followed by hidden text.
    void FlushRun() {
        if (Run.empty())
            return;
        if (HighSurrogate) {
            AppendUtf8(Run, 0xFFFD);
            HighSurrogate = 0;
        }
        const TRtfCharFormat& f = RunFormat;
        if (f.Hidden && !LinkRuns.empty()) {
            CollectingTarget = true;
            LinkTarget += Run;
        } else if (f.Underline == TRtfUnderline::Double && !f.Hidden && f.Link < 0) {
            if (CollectingTarget)
                ResolveLink();
            LinkRuns.push_back({std::move(Run), f});
        } else {
            ResolveLink();
            Sink.Text(Run, f);
        }
        Run.clear();
    }

    void ResolveLink() {
        if (LinkRuns.empty())
            return;
        int link = -1;
        // Without a target, the runs still go out, with link -1.
        if (CollectingTarget && !LinkTarget.empty()) {
            Info.Links.push_back(std::move(LinkTarget));
            link = static_cast<int>(Info.Links.size() - 1);
        }
        for (TPending& run : LinkRuns) {
            run.Format.Link = link;
            Sink.Text(run.Text, run.Format);
        }
        LinkRuns.clear();
        LinkTarget.clear();
        CollectingTarget = false;
    }

    void FlushText() {
        ConvertBytes();
        FlushRun();
    }

    void Paragraph() {
        TState& s = Top();
        if (s.Dest != TDest::Text)
            return;
        FlushText();
        // A paragraph mark inside a hidden link target separates action lines.
        if (s.Char.Hidden && !LinkRuns.empty()) {
            CollectingTarget = true;
            LinkTarget += "\r\n";
            return;
        }
        ResolveLink();
        Sink.Paragraph(s.Para, s.Char);
    }

    void TextChar(uint32_t code) {
        if (Top().Dest == TDest::Text)
            Unicode(code);
    }

    void SetDest(TDest dest) {
        TState& s = Top();
        ConvertBytes();
        // Text gathered so far goes out before the destination changes, so it never mixes with
        // table or picture contents.
        if (s.Dest == TDest::Text)
            FlushRun();
        s.Dest = dest;
        s.OwnsDest = true;
    }

    // Formatting words change the state of every destination that keeps
    // one; destination words only act where text is read.
    void Word(std::string_view w, bool hasParam, int param) {
        TState& s = Top();
        const bool star = s.Star;
        // \* applies only to the word right after it.
        s.Star = false;
        // \b and \b1 turn bold on; \b0 turns it off.
        const bool on = !hasParam || param != 0;
        if (w == "rtf") {
            // Only the first \rtf, in the outermost group, starts the document.
            if (!HaveRtf && Stack.size() == 2) {
                HaveRtf = true;
                s.Dest = TDest::Text;
            }
            return;
        }
        if (s.Dest == TDest::Skip)
            return;
        FormatDirty = true;
        // Destinations.
        if (w == "fonttbl") {
            SetDest(TDest::FontTable);
            return;
        }
        if (w == "colortbl") {
            SetDest(TDest::ColorTable);
            Color = {};
            return;
        }
        if (w == "pict") {
            SetDest(TDest::Pict);
            Pict = {};
            PictNibble = -1;
            return;
        }
        if (w == "fldinst") {
            SetDest(TDest::FieldInst);
            DestText.clear();
            return;
        }
        if (w == "bkmkstart" || w == "bkmkend") {
            SetDest(w == "bkmkstart" ? TDest::BookmarkStart : TDest::BookmarkEnd);
            DestText.clear();
            return;
        }
        if (w == "field") {
            s.FieldLink = -1;
            return;
        }
        if (w == "fldrslt") {
            s.Char.Link = s.FieldLink;
            return;
        }
        // These often come after \*; returning here keeps their groups from being skipped.
        if (w == "shppict" || w == "pntext" || w == "listtext" || w == "result")
            return; // their contents are shown
        if (SkippedDestination(w)) {
            SetDest(TDest::Skip);
            return;
        }
        // Inside the font, colour and picture tables, only their own words count.
        if (s.Dest == TDest::FontTable) {
            FontWord(w, param);
            return;
        }
        if (s.Dest == TDest::ColorTable) {
            // Components are clamped to 0 to 255.
            const uint8_t v = static_cast<uint8_t>(std::clamp(param, 0, 255));
            if (w == "red")
                Color.R = v, Color.Auto = false;
            else if (w == "green")
                Color.G = v, Color.Auto = false;
            else if (w == "blue")
                Color.B = v, Color.Auto = false;
            return;
        }
        if (s.Dest == TDest::Pict) {
            PictWord(w, param);
            return;
        }
        if (CharWord(s.Char, w, hasParam, param, on))
            return;
        if (ParaWord(s, w, param))
            return;
        if (RowWord(w, param))
            return;
        if (SpecialWord(w, param))
            return;
        if (star) // an unknown destination
            SetDest(TDest::Skip);
    }

    void FontWord(std::string_view w, int param) {
        if (w == "f") {
            TRtfFont font;
            font.Number = param;
            // A new font starts with the document's code page; \fcharset or \cpg may change it.
            font.CodePage = Info.CodePage;
            Info.Fonts.push_back(font);
            FontNameBytes.emplace_back();
            FontCursor = static_cast<int>(Info.Fonts.size() - 1);
            return;
        }
        // Font words before the first \f have no entry to change.
        if (FontCursor < 0)
            return;
        TRtfFont& font = Info.Fonts[static_cast<size_t>(FontCursor)];
        if (w == "fcharset") {
            font.Charset = param;
            // Charset 1 keeps the document's code page.
            font.CodePage = param == 1 ? Info.CodePage : CharsetCodePage(param);
        } else if (w == "cpg") {
            font.CodePage = param;
        } else if (w == "fprq") {
            font.Pitch = param;
        } else {
            static constexpr std::string_view kFamilies[] = {
                "fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech"};
            // Family is the position in kFamilies: \fnil 0, \froman 1, and so on up to \ftech 6.
            for (size_t i = 0; i < std::size(kFamilies); ++i)
                if (w == kFamilies[i])
                    font.Family = static_cast<int>(i);
        }
    }

    void PictWord(std::string_view w, int param) {
        if (w == "pngblip")
            Pict.Kind = TRtfPictKind::Png;
        else if (w == "jpegblip")
            Pict.Kind = TRtfPictKind::Jpeg;
        else if (w == "dibitmap")
            Pict.Kind = TRtfPictKind::Dib;
        else if (w == "wbitmap")
            Pict.Kind = TRtfPictKind::Bitmap;
        else if (w == "wmetafile")
            Pict.Kind = TRtfPictKind::Wmf;
        else if (w == "emfblip")
            Pict.Kind = TRtfPictKind::Emf;
        else if (w == "picw")
            Pict.Width = param;
        else if (w == "pich")
            Pict.Height = param;
        else if (w == "picwgoal")
            Pict.GoalWidth = param;
        else if (w == "pichgoal")
            Pict.GoalHeight = param;
        else if (w == "picscalex")
            Pict.ScaleX = param;
        else if (w == "picscaley")
            Pict.ScaleY = param;
        else if (w == "wbmbitspixel")
            Pict.BitsPerPixel = param;
        else if (w == "wbmwidthbytes")
            Pict.WidthBytes = param;
    }

    bool CharWord(TRtfCharFormat& c, std::string_view w, bool hasParam, int param, bool on) {
        if (w == "plain") {
            // \plain resets to the default font; Link survives so a field result stays a link.
            const int link = c.Link;
            c = TRtfCharFormat{};
            c.Font = Info.DefaultFont;
            c.Link = link; // a field's result stays a link
        } else if (w == "b") {
            c.Bold = on;
        } else if (w == "i") {
            c.Italic = on;
        } else if (w == "strike" || w == "striked") {
            c.Strike = on;
        } else if (w == "v") {
            c.Hidden = on;
        } else if (w == "protect") {
            c.Protected = on;
        } else if (w == "caps" || w == "scaps") {
            c.Caps = on;
        } else if (w == "ul") {
            c.Underline = on ? TRtfUnderline::Single : TRtfUnderline::None;
        } else if (w == "ulnone") {
            c.Underline = TRtfUnderline::None;
        } else if (w == "uldb") {
            c.Underline = on ? TRtfUnderline::Double : TRtfUnderline::None;
        } else if (w == "uld" || w == "uldashd" || w == "uldashdd") {
            c.Underline = on ? TRtfUnderline::Dotted : TRtfUnderline::None;
        } else if (w == "uldash" || w == "ulldash") {
            c.Underline = on ? TRtfUnderline::Dashed : TRtfUnderline::None;
        } else if (w == "ulwave" || w == "ulhwave" || w == "ululdbwave") {
            c.Underline = on ? TRtfUnderline::Wave : TRtfUnderline::None;
        } else if (w == "ulth" || w == "ulthd" || w == "ulthdash") {
            c.Underline = on ? TRtfUnderline::Thick : TRtfUnderline::None;
        } else if (w == "ulw") {
            c.Underline = on ? TRtfUnderline::Word : TRtfUnderline::None;
        } else if (w == "super") {
            c.Script = 1;
        } else if (w == "sub") {
            c.Script = -1;
        } else if (w == "nosupersub") {
            c.Script = 0;
        } else if (w == "up") {
            c.Script = !hasParam || param > 0 ? 1 : 0;
        } else if (w == "dn") {
            c.Script = !hasParam || param > 0 ? -1 : 0;
        } else if (w == "f") {
            c.Font = FontIndex(param);
        } else if (w == "fs") {
            // A bare \fs gives 24 half-points, 12 points; other values are clamped to 2 to 3276.
            c.HalfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
        } else if (w == "cf") {
            // Negative colour indices become 0.
            c.Color = std::max(param, 0);
        } else if (w == "cb" || w == "highlight" || w == "chcbpat") {
            c.Background = std::max(param, 0);
        } else {
            return false;
        }
        return true;
    }

    // Row definitions hold until the next \trowd, whatever the groups.
    bool RowWord(std::string_view w, int param) {
        if (w == "trowd") {
            RowDef = {};
        } else if (w == "cellx") {
            // A bound keeps a hostile file from growing the definition.
            if (RowDef.CellRight.size() < 64)
                RowDef.CellRight.push_back(param);
        } else if (w.substr(0, 6) == "clbrdr" || w.substr(0, 6) == "trbrdr") {
            RowDef.Borders = true;
        } else {
            return false;
        }
        return true;
    }

    bool ParaWord(TState& s, std::string_view w, int param) {
        TRtfParaFormat& p = s.Para;
        if (w == "pard") {
            // \pard restores every default, tabs and the in-table flag included.
            p = TRtfParaFormat{};
        } else if (w == "ql") {
            p.Align = TRtfAlign::Left;
        } else if (w == "qc") {
            p.Align = TRtfAlign::Centre;
        } else if (w == "qr") {
            p.Align = TRtfAlign::Right;
        } else if (w == "qj" || w == "qd") {
            p.Align = TRtfAlign::Justify;
        } else if (w == "li" || w == "lin") {
            p.LeftTwips = param;
        } else if (w == "ri" || w == "rin") {
            p.RightTwips = param;
        } else if (w == "fi") {
            p.FirstTwips = param;
        } else if (w == "sb") {
            p.BeforeTwips = param;
        } else if (w == "sa") {
            p.AfterTwips = param;
        } else if (w == "sl") {
            p.LineTwips = param;
        } else if (w == "slmult") {
            p.LineMultiple = param != 0;
        } else if (w == "tqc") {
            s.PendingTab = 1;
        } else if (w == "tqr") {
            s.PendingTab = 2;
        } else if (w == "tqdec") {
            s.PendingTab = 3;
        } else if (w == "tx" || w == "tb") {
            // Files list a few tabs per paragraph; a bound keeps a hostile
            // one from growing every group's state.
            if (p.Tabs.size() < 64)
                p.Tabs.push_back({param, s.PendingTab});
            s.PendingTab = 0;
        } else if (w == "intbl") {
            p.InTable = true;
        } else {
            return false;
        }
        return true;
    }

    bool SpecialWord(std::string_view w, int param) {
        TState& s = Top();
        // Section and page breaks end a paragraph like \par.
        if (w == "par" || w == "sect" || w == "page") {
            Paragraph();
        } else if (w == "line") {
            TextChar(0x2028);
        } else if (w == "tab") {
            TextChar('\t');
        } else if (w == "cell" || w == "nestcell") {
            // Cells and rows send pending text and links first, so the sink gets the text before
            // the cell or row mark.
            if (s.Dest == TDest::Text) {
                FlushText();
                ResolveLink();
                Sink.Cell();
            }
        } else if (w == "row" || w == "nestrow") {
            if (s.Dest == TDest::Text) {
                FlushText();
                ResolveLink();
                Sink.Row(s.Para, RowDef);
            }
        } else if (w == "u") {
            Unicode(static_cast<uint32_t>(param < 0 ? param + 65536 : param) & 0xFFFF);
            FallbackLeft = s.Uc;
        } else if (w == "uc") {
            s.Uc = std::clamp(param, 0, 16);
        } else if (w == "emdash") {
            TextChar(0x2014);
        } else if (w == "endash") {
            TextChar(0x2013);
        } else if (w == "bullet") {
            TextChar(0x2022);
        } else if (w == "lquote") {
            TextChar(0x2018);
        } else if (w == "rquote") {
            TextChar(0x2019);
        } else if (w == "ldblquote") {
            TextChar(0x201C);
        } else if (w == "rdblquote") {
            TextChar(0x201D);
        } else if (w == "emspace") {
            TextChar(0x2003);
        } else if (w == "enspace") {
            TextChar(0x2002);
        } else if (w == "qmspace") {
            TextChar(0x2005);
        } else if (w == "ansi") {
            Info.CodePage = 1252;
        } else if (w == "mac") {
            Info.CodePage = 10000;
        } else if (w == "pc") {
            Info.CodePage = 437;
        } else if (w == "pca") {
            Info.CodePage = 850;
        } else if (w == "ansicpg") {
            // A later \ansicpg overrides \ansi. Fonts already read keep the code page they were
            // given.
            Info.CodePage = param;
        } else if (w == "deff") {
            // The number is kept so the font table, usually read later, can resolve it.
            DefaultFontNumber = param;
            Info.DefaultFont = FontIndex(param);
        } else if (w == "deftab") {
            // Clamped to 1 to 31680 twips.
            Info.DefaultTabTwips = std::clamp(param, 1, 31680);
        } else {
            return false;
        }
        return true;
    }
};

} // namespace

bool LooksLikeRtf(std::string_view bytes) {
    size_t i = 0;
    // Spaces, tabs and line breaks may come before "{\rtf".
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    return bytes.substr(i, 5) == "{\\rtf";
}

TRtfDocInfo ReadRtf(std::string_view rtf, IRtfSink& sink) {
    // Each call uses a fresh reader, so no state carries over between documents.
    return TReader(rtf, sink).Read();
}

} // namespace qv
