/*
 * Builds Qt text documents from rich text, plain text or caret-coded files, and reads or edits
 * them afterwards. For rich text, ReadRtf feeds a TDocumentBuilder sink, which turns each call
 * into cursor edits inside one edit block while undo is off. Bookmarks become anchor names, and
 * link targets and variable fields become custom character properties. The lookups and the field
 * functions read those properties back from the fragments. FitInBox lays out copies of growing
 * pieces of a document to find how much text from a position fits a box.
 */
#include "text/qt/RichTextDocument.h"

#include "common/CodePage.h"
#include "imaging/BmpDecoder.h"
#include "imaging/ImageLib.h"
#include "imaging/Metafile.h"
#include "imaging/qt/QVImageView.h"
#include "text/CaretCode.h"
#include "text/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace qv {

namespace {

// Twips to the document's pixels at 96 dots per inch.
qreal Px(int twips) {
    // 1440 twips per inch over 96 pixels per inch gives 15 twips a pixel; 720 twips, half an inch,
    // is 48 px.
    return twips / 15.0;
}

// The alpha plane is used only when its size matches the bitmap; otherwise the image stays opaque
// RGB32. When it is used, each pixel's alpha is replaced by the matching opacity byte.
QImage ToQImage(const TDecodedPicture& picture) {
    const bool alpha = picture.Alpha && picture.Alpha->Width() == picture.Bitmap.Width() &&
                       picture.Alpha->Height() == picture.Bitmap.Height();
    QImage image = WrapBitmap(picture.Bitmap)
                       .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (alpha) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint8_t* opacity = picture.Alpha->ScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), opacity[x]);
        }
    }
    return image;
}

// The picture of a \pict group; a placeholder when it cannot be decoded.
QImage DecodeRtfPicture(const TRtfPicture& pict, int& width, int& height) {
    // Goal sizes are twips scaled by a percentage, e.g. \picwgoal1440 with \picscalex50 gives 96 *
    // 50 / 100 = 48 px. A size of 0 means the picture keeps its own size, and the clamp bounds
    // what a file can ask for.
    width = pict.GoalWidth > 0 ? static_cast<int>(Px(pict.GoalWidth) * pict.ScaleX / 100) : 0;
    height = pict.GoalHeight > 0 ? static_cast<int>(Px(pict.GoalHeight) * pict.ScaleY / 100) : 0;
    width = std::clamp(width, 0, 8192);
    height = std::clamp(height, 0, 8192);
    TDecodeResult decoded;
    switch (pict.Kind) {
    case TRtfPictKind::Png:
        decoded = DecodePicture(pict.Data, TPictureFormat::kPng);
        break;
    case TRtfPictKind::Jpeg:
        decoded = DecodePicture(pict.Data, TPictureFormat::kJpeg);
        break;
    case TRtfPictKind::Dib:
        decoded = DecodePackedDib(pict.Data);
        break;
    case TRtfPictKind::Bitmap:
        // A device bitmap takes its pixel size and row layout from the \pict group's own control
        // words.
        decoded = DecodeDeviceBitmap(pict.Data, pict.Width, pict.Height, pict.BitsPerPixel,
                                     pict.WidthBytes);
        break;
    case TRtfPictKind::Wmf:
    // Metafiles are rendered at the goal size, or at the metafile's own size where no goal was
    // given. A read or render failure falls through to the placeholder by way of Error.
    case TRtfPictKind::Emf: {
        TMetafile metafile;
        if (ReadMetafile(pict.Data, metafile)) {
            const int w = width > 0 ? width : metafile.Width;
            const int h = height > 0 ? height : metafile.Height;
            TQVBitmap bitmap;
            if (RenderMetafile(metafile, w, h, bitmap)) {
                TDecodedPicture picture;
                picture.Bitmap = std::move(bitmap);
                return ToQImage(picture);
            }
        }
        decoded.Error = "metafile";
        break;
    }
    default: {
        // With no kind given, the data's signature picks the decoder. A signature naming a
        // metafile counts as unreadable here, since only the Wmf and Emf kinds go through
        // rendering.
        const TPictureFormat format = FormatBySignature(pict.Data);
        if (format != TPictureFormat::kUnknown && format != TPictureFormat::kWmf &&
            format != TPictureFormat::kEmf)
            decoded = DecodePicture(pict.Data, format);
        else
            decoded.Error = "unknown";
    }
    }
    if (!decoded.Ok()) {
        TDecodedPicture placeholder;
        placeholder.Bitmap = MakePlaceholder();
        // A zeroed size makes Picture show the placeholder at its own size rather than stretched
        // to the goal size.
        width = height = 0;
        return ToQImage(placeholder);
    }
    return ToQImage(decoded.Picture);
}

// Begin must run before ReadRtf and Finish after it, so that every edit falls in one edit block.
// All edits go through the one Cursor, which always stays at the end of what has been built.
class TDocumentBuilder : public IRtfSink {
public:
    TDocumentBuilder(QTextDocument& doc, const TRichTextOptions& options)
        : Doc(doc), Cursor(&doc), Options(options) {}

    void Begin() { Cursor.beginEditBlock(); }

    // Besides closing the edit block, Finish sets the document's default tab spacing from \deftab,
    // e.g. 720 twips gives 48 px.
    void Finish(const TRtfDocInfo& info) {
        Cursor.endEditBlock();
        Doc.setDefaultTextOption([&] {
            QTextOption option = Doc.defaultTextOption();
            option.setTabStopDistance(Px(info.DefaultTabTwips));
            return option;
        }());
    }

    void Text(std::string_view utf8, const TRtfCharFormat& format) override {
        // Hidden text is dropped here, including hidden text that is no link target.
        if (format.Hidden)
            return;
        QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        text.replace(QChar(0x2028), QChar::LineSeparator);
        Cursor.insertText(text, CharFormat(format));
    }

    void Paragraph(const TRtfParaFormat& format, const TRtfCharFormat& mark) override {
        // The format goes to the block being ended before the new block opens. Outside a table,
        // RowStart moves past the mark, so the next row's text starts in the new block.
        ApplyBlock(format, mark);
        Cursor.insertBlock();
        if (!format.InTable)
            RowStart = Cursor.position();
    }

    void End(const TRtfParaFormat& format, const TRtfCharFormat& mark) override {
        // The mark that ends the last paragraph leaves an empty one behind.
        if (Cursor.block().length() <= 1 && Cursor.block().previous().isValid()) {
            // Removing the last mark joins the empty block away; the block before already took its
            // format when its Paragraph call came.
            Cursor.deletePreviousChar();
            return;
        }
        ApplyBlock(format, mark);
    }

    void Bookmark(std::string_view name, bool start) override {
        // Only bookmark starts are kept. They wait in PendingBookmarks until the next character
        // format is built, and then become anchor names on the next text, picture or paragraph
        // mark.
        if (start && !name.empty())
            PendingBookmarks << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }

    void Picture(const TRtfPicture& picture, const TRtfCharFormat& format) override {
        if (format.Hidden)
            return;
        int width = 0, height = 0;
        const QImage image = DecodeRtfPicture(picture, width, height);
        // A counter gives each picture its own resource name (qvpict:1, qvpict:2, …), so images
        // never replace each other.
        const QString name = QStringLiteral("qvpict:%1").arg(++Pictures);
        Doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat imageFormat;
        imageFormat.merge(CharFormat(format));
        imageFormat.setName(name);
        // The size is set only when both sides are known; otherwise the image shows at its natural
        // size.
        if (width > 0 && height > 0) {
            imageFormat.setWidth(width);
            imageFormat.setHeight(height);
        }
        Cursor.insertImage(imageFormat);
    }

    // A row's cells are read as text; at the row's end they move into a
    // table, which the next row extends while nothing comes between.
    void Cell() override {
        // The first cell of a row starts at RowStart and each later one where the previous cell
        // ended. The min keeps the range valid if start lies past end. The cell's text is copied
        // but stays in the document until Row removes it.
        const int end = Cursor.position();
        const int start = Cells.empty() ? RowStart : CellEnd;
        QTextCursor cell(&Doc);
        cell.setPosition(std::min(start, end));
        cell.setPosition(end, QTextCursor::KeepAnchor);
        Cells.push_back(cell.selection());
        CellEnd = end;
    }

    // A row with no cells changes nothing. Otherwise the row's text, from RowStart to the cursor,
    // is removed and its cells go into a table: a new one, or the last one extended by a row. At
    // most 64 columns are made, and cells beyond that are dropped.
    void Row(const TRtfParaFormat&, const TRtfRowFormat& def) override {
        if (Cells.empty())
            return;
        QTextCursor row(&Doc);
        row.setPosition(std::min(RowStart, Cursor.position()));
        row.setPosition(Cursor.position(), QTextCursor::KeepAnchor);
        row.removeSelectedText();
        const int columns = static_cast<int>(std::min<size_t>(Cells.size(), 64));
        // lastPosition() + 1 is the position just after the table. When the removed row began
        // there, nothing came between, so the row joins the table.
        const bool extend = Table && Table->lastPosition() + 1 == row.position();
        if (extend) {
            Table->appendRows(1);
            if (const int had = Table->columns(); had < columns) {
                Table->appendColumns(columns - had);
                // Columns beyond the first row's widths take what is left
                // (Qt would copy the last one's).
                QTextTableFormat format = Table->format();
                QList<QTextLength> widths = format.columnWidthConstraints();
                if (!widths.isEmpty()) {
                    widths.resize(columns);
                    for (int i = had; i < columns; ++i)
                        widths[i] = QTextLength();
                    format.setColumnWidthConstraints(widths);
                    Table->setFormat(format);
                }
            }
        } else {
            // Cells as wide as the row defines them; borders only where
            // it draws them.
            QTextTableFormat format;
            format.setBorderStyle(def.Borders ? QTextFrameFormat::BorderStyle_Solid
                                              : QTextFrameFormat::BorderStyle_None);
            format.setBorder(def.Borders ? 1 : 0);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            format.setBorderCollapse(true);
            QList<QTextLength> widths;
            int left = 0;
            for (const int right : def.CellRight) {
                // \cellx values are right edges, so each width is the step from the previous edge.
                // For example, \cellx2880 then \cellx5760 gives 2880 twips twice, 192 px each; a
                // backwards edge gives 0.
                widths.append(QTextLength(QTextLength::FixedLength, Px(std::max(0, right - left))));
                left = right;
            }
            // Widths are fixed only when the row defines at least as many cells as there are
            // columns; otherwise Qt shares the width out.
            if (widths.size() >= columns) {
                widths.resize(columns);
                format.setColumnWidthConstraints(widths);
            }
            Table = row.insertTable(1, columns, format);
        }
        const int r = Table->rows() - 1;
        for (int i = 0; i < columns; ++i)
            Table->cellAt(r, i).firstCursorPosition().insertFragment(Cells[static_cast<size_t>(i)]);
        Cells.clear();
        // Putting the cursor and RowStart just after the table makes a following row meet the
        // extend test above.
        Cursor.setPosition(Table->lastPosition() + 1);
        RowStart = Cursor.position();
    }

private:
    QTextDocument& Doc;
    QTextCursor Cursor;
    const TRichTextOptions& Options;
    QStringList PendingBookmarks;
    int Pictures = 0;
    // Table rows: where the row's text starts and the last cell ended.
    int RowStart = 0, CellEnd = 0;
    std::vector<QTextDocumentFragment> Cells;
    QTextTable* Table = nullptr;
    // HaveChar marks LastCharFormat as valid, since a default LastChar could otherwise match a
    // format that was never built.
    bool HaveChar = false;
    TRtfCharFormat LastChar;
    QTextCharFormat LastCharFormat;

    QTextCharFormat CharFormat(const TRtfCharFormat& f) {
        // Runs in the same format reuse the last built QTextCharFormat. Pending bookmark names go
        // onto a copy only, and only once, so the cache never carries them.
        if (!HaveChar || !(f == LastChar)) {
            LastChar = f;
            LastCharFormat = MakeCharFormat(f);
            HaveChar = true;
        }
        if (PendingBookmarks.isEmpty())
            return LastCharFormat;
        QTextCharFormat withNames = LastCharFormat;
        withNames.setAnchor(true);
        withNames.setAnchorNames(PendingBookmarks);
        PendingBookmarks.clear();
        return withNames;
    }

    QTextCharFormat MakeCharFormat(const TRtfCharFormat& f) const {
        static const TRtfDocInfo kNone;
        // Tables is null outside a ReadRtf run; empty tables then make every font, colour and link
        // index fall out of range and be ignored.
        const TRtfDocInfo& t = Tables ? *Tables : kNone;
        QTextCharFormat c;
        if (f.Font >= 0 && f.Font < static_cast<int>(t.Fonts.size())) {
            const std::string& name = t.Fonts[static_cast<size_t>(f.Font)].Name;
            if (!name.empty())
                c.setFontFamilies(
                    {QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))});
        }
        // Half-points halve to points, e.g. \fs24 gives 12 pt.
        c.setFontPointSize(f.HalfPoints / 2.0);
        if (f.Bold)
            c.setFontWeight(QFont::Bold);
        if (f.Italic)
            c.setFontItalic(true);
        if (f.Strike)
            c.setFontStrikeOut(true);
        if (f.Caps)
            c.setFontCapitalization(QFont::AllUppercase);
        if (f.Underline != TRtfUnderline::None) {
            c.setFontUnderline(true);
            // The RTF underline kind is kept as a property, since Double, Thick and Word have no
            // Qt style of their own and draw as a plain line.
            c.setProperty(kUnderlineKindProperty, static_cast<int>(f.Underline));
            if (f.Underline == TRtfUnderline::Dotted)
                c.setUnderlineStyle(QTextCharFormat::DotLine);
            else if (f.Underline == TRtfUnderline::Dashed)
                c.setUnderlineStyle(QTextCharFormat::DashUnderline);
            else if (f.Underline == TRtfUnderline::Wave)
                c.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        }
        if (f.Script > 0)
            c.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (f.Script < 0)
            c.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (f.Color > 0 && f.Color < static_cast<int>(t.Colors.size()) &&
            !t.Colors[static_cast<size_t>(f.Color)].Auto) {
            const TRtfColor& k = t.Colors[static_cast<size_t>(f.Color)];
            c.setForeground(QColor(k.R, k.G, k.B));
        }
        // Colour 0 is normally the Auto default and sets nothing; only an explicit first table
        // entry is applied.
        if (f.Color == 0 && !t.Colors.empty() && !t.Colors[0].Auto)
            c.setForeground(QColor(t.Colors[0].R, t.Colors[0].G, t.Colors[0].B));
        if (f.Background > 0 && f.Background < static_cast<int>(t.Colors.size()) &&
            !t.Colors[static_cast<size_t>(f.Background)].Auto) {
            const TRtfColor& k = t.Colors[static_cast<size_t>(f.Background)];
            c.setBackground(QColor(k.R, k.G, k.B));
        }
        if (f.Protected)
            c.setProperty(kProtectedProperty, true);
        if (f.Link >= 0 && f.Link < static_cast<int>(t.Links.size())) {
            const std::string& target = t.Links[static_cast<size_t>(f.Link)];
            const QString q =
                QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
            // A link keeps its target both as the anchor href and as kLinkTargetProperty. It is
            // always underlined, and it takes the option's link colour when one is set.
            c.setAnchor(true);
            c.setAnchorHref(q);
            c.setProperty(kLinkTargetProperty, q);
            if (Options.LinkColor.isValid()) {
                c.setForeground(Options.LinkColor);
                c.setUnderlineColor(Options.LinkColor);
            }
            c.setFontUnderline(true);
        }
        return c;
    }

    void ApplyBlock(const TRtfParaFormat& p, const TRtfCharFormat& mark) {
        // The block format is replaced wholly. Zero twips values stay unset, so Qt's defaults
        // apply to them.
        QTextBlockFormat b;
        b.setAlignment(p.Align == TRtfAlign::Centre    ? Qt::AlignHCenter
                       : p.Align == TRtfAlign::Right   ? Qt::AlignRight
                       : p.Align == TRtfAlign::Justify ? Qt::AlignJustify
                                                       : Qt::AlignLeft);
        if (p.LeftTwips)
            b.setLeftMargin(Px(p.LeftTwips));
        if (p.RightTwips)
            b.setRightMargin(Px(p.RightTwips));
        if (p.FirstTwips)
            b.setTextIndent(Px(p.FirstTwips));
        if (p.BeforeTwips)
            b.setTopMargin(Px(p.BeforeTwips));
        if (p.AfterTwips)
            b.setBottomMargin(Px(p.AfterTwips));
        if (p.LineTwips != 0) {
            // With \slmult1, 240 twips is one line, so \sl360 gives 150% proportional height. A
            // positive \sl gives a minimum height, and a negative one a fixed height, e.g. -360
            // gives exactly 24 px.
            if (p.LineMultiple && p.LineTwips > 0)
                b.setLineHeight(p.LineTwips * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
            else if (p.LineTwips > 0)
                b.setLineHeight(Px(p.LineTwips), QTextBlockFormat::MinimumHeight);
            else
                b.setLineHeight(Px(-p.LineTwips), QTextBlockFormat::FixedHeight);
        }
        if (!p.Tabs.empty()) {
            QList<QTextOption::Tab> tabs;
            for (const TRtfTab& t : p.Tabs) {
                const auto type = t.Kind == 1   ? QTextOption::CenterTab
                                  : t.Kind == 2 ? QTextOption::RightTab
                                  : t.Kind == 3 ? QTextOption::DelimiterTab
                                                : QTextOption::LeftTab;
                // A decimal tab becomes a delimiter tab aligned on '.'.
                tabs << QTextOption::Tab(Px(t.Twips), type, t.Kind == 3 ? QChar('.') : QChar());
            }
            b.setTabPositions(tabs);
        }
        Cursor.setBlockFormat(b);
        // The mark's format is set as the block's character format, which sets the height of an
        // empty paragraph.
        Cursor.setBlockCharFormat(CharFormat(mark));
    }
};

bool EndsWithTxt(std::string_view name) {
    if (name.size() < 4)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    // OR-ing 0x20 lowercases ASCII capitals, so ".TXT", ".Txt" and ".txt" all match, e.g.
    // "NOTE.TXT" is true.
    return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'x' &&
           (ext[3] | 0x20) == 't';
}

} // namespace

void LoadRtf(QTextDocument& doc, std::string_view rtf, const TRichTextOptions& options) {
    doc.clear();
    // Undo is off while the document is built, so the building edits do not go on the undo stack;
    // the caller's setting is put back afterwards.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    TDocumentBuilder builder(doc, options);
    builder.Begin();
    const TRtfDocInfo info = ReadRtf(rtf, builder);
    builder.Finish(info);
    doc.setUndoRedoEnabled(undo);
}

void LoadPlainText(QTextDocument& doc, std::string_view bytes, const TRichTextOptions& options) {
    QString text;
    // A UTF-8 byte order mark is stripped. A UTF-16 one is decoded by hand, a pair of bytes at a
    // time, and an odd last byte is dropped.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text = QString::fromUtf8(bytes.data() + 3, static_cast<qsizetype>(bytes.size() - 3));
    } else if (bytes.size() >= 2 &&
               (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        const bool little = bytes[0] == '\xFF';
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            // For example, bytes 41 00 after FF FE give U+0041, and the same bytes after FE FF
            // give U+4100.
            text += QChar(static_cast<char16_t>(little ? a | b << 8 : b | a << 8));
        }
    } else {
        // Without a byte order mark, the text is used as UTF-8 only when it has a byte of 0x80 or
        // above and is valid UTF-8. Anything else, pure ASCII included, goes through the options'
        // code page.
        const bool wide = std::any_of(bytes.begin(), bytes.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        const std::string utf8 =
            wide && IsValidUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes, options.CodePage);
        text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    // CR LF is collapsed first, so that the lone-CR step does not turn it into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    doc.setPlainText(text);
}

void LoadRichText(QTextDocument& doc, std::string_view bytes, const TRichTextOptions& options) {
    // The choice is made by content, not by name: text that looks like "{\rtf" is read as rich
    // text, and anything else as plain text.
    if (LooksLikeRtf(bytes))
        LoadRtf(doc, bytes, options);
    else
        LoadPlainText(doc, bytes, options);
}

void LoadTextFile(QTextDocument& doc, std::string_view bytes, std::string_view fileName,
                  const TRichTextOptions& options) {
    // A name ending in ".txt" is read as caret-coded text, turned into rich text with the
    // word-wrap option; other names are judged by content.
    if (EndsWithTxt(fileName))
        LoadRtf(doc, CaretCodeToRtf(bytes, options.WordWrap), options);
    else
        LoadRichText(doc, bytes, options);
}

// Names compare case-insensitively. The result is the start of the first fragment carrying the
// name, or -1 when none does.
int FindBookmark(const QTextDocument& doc, const QString& name) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor())
                for (const QString& n : f.anchorNames())
                    if (n.compare(name, Qt::CaseInsensitive) == 0)
                        return it.fragment().position();
        }
    return -1;
}

// Names come in document order; a name given more than once appears more than once.
QStringList Bookmarks(const QTextDocument& doc) {
    QStringList names;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().anchorNames();
    return names;
}

QString LinkTargetAt(const QTextDocument& doc, int position) {
    // Only fragments in the block holding the position are searched. A position that is in no link
    // gives an empty string.
    const QTextBlock block = doc.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.contains(position))
            return f.charFormat().property(kLinkTargetProperty).toString();
    }
    return {};
}

// Bracketed names in the plain text become fields. Each is marked with its upper-cased name
// (brackets kept) and its own id from 1 upward. The marks are merged, so the text keeps its look.
// Scanning stops at the first '[' with no closing bracket, and the count of fields is returned.
int MakeVariableFields(QTextDocument& doc) {
    const QString text = doc.toPlainText();
    QTextCursor cursor(&doc);
    int fields = 0;
    qsizetype i = 0;
    while ((i = text.indexOf(QChar('['), i)) >= 0) {
        qsizetype close = text.indexOf(QChar(']'), i);
        if (close < 0)
            break;
        // Extend while the brackets inside do not balance.
        for (;;) {
            const QStringView found = QStringView(text).mid(i, close - i + 1);
            // For example, in "[a[b]]" the first ']' gives "[a[b]" with two '[' and one ']', so
            // the range is extended to the next ']', giving "[a[b]]".
            if (found.count(QChar('[')) == found.count(QChar(']')))
                break;
            close = text.indexOf(QChar(']'), close + 1);
            if (close < 0)
                break;
        }
        if (close < 0)
            break;
        const QString name = text.mid(i, close - i + 1).toUpper();
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(close + 1), QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setProperty(kFieldNameProperty, name);
        mark.setProperty(kFieldIdProperty, ++fields);
        cursor.mergeCharFormat(mark);
        i = close + 1;
    }
    return fields;
}

namespace {

struct TFieldRange {
    int Start = 0, End = 0;
    QString Name;
};

// Adjacent fragments with the same field id join into one range, so a field split by formatting
// counts once. For example, "[NAME]" with "NA" bold gives two fragments but one range covering all
// six characters. Any fragment without an id ends the current field.
std::vector<TFieldRange> FieldRanges(const QTextDocument& doc) {
    std::vector<TFieldRange> ranges;
    int lastId = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            const int id = c.intProperty(kFieldIdProperty);
            if (!id) {
                lastId = 0;
                continue;
            }
            if (id == lastId && !ranges.empty() && ranges.back().End == f.position())
                ranges.back().End = f.position() + f.length();
            else
                ranges.push_back({f.position(), f.position() + f.length(),
                                  c.stringProperty(kFieldNameProperty)});
            lastId = id;
        }
    return ranges;
}

} // namespace

// Each field's text is replaced by what fill returns for its name. Text that would not change is
// left alone.
void FillVariableFields(QTextDocument& doc, const std::function<QString(const QString&)>& fill) {
    std::vector<TFieldRange> ranges = FieldRanges(doc);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // From the end, so earlier positions stay valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        QString shown = fill(it->Name);
        cursor.setPosition(it->Start);
        cursor.setPosition(it->End, QTextCursor::KeepAnchor);
        if (cursor.selectedText() == shown)
            continue;
        // The first character's format, so the field keeps its look.
        QTextCursor first(&doc);
        // A cursor's charFormat is that of the character before it, so Start + 1 reads the field's
        // first character. That format carries the field's id and name, so the new text stays a
        // field.
        first.setPosition(it->Start + 1);
        const QTextCharFormat format = first.charFormat();
        // A field never shows as nothing, or it could not be found again.
        if (shown.isEmpty())
            shown = QStringLiteral("\u200B");
        cursor.insertText(shown, format);
    }
    cursor.endEditBlock();
}

// Returns the position in whole up to which text from start fits the box, in whole lines. A copy
// of the text from start is laid out in the given font and margin, starting with 2048 characters
// and doubling the chunk until a line crosses the bottom or the chunk reaches the document's end.
// end leaves out the document's final paragraph separator.
int FitInBox(const QTextDocument& whole, int start, QSize size, const QFont& font, int margin) {
    const int end = whole.characterCount() - 1;
    int chunk = 2048;
    for (;;) {
        const int stop = std::min(end, start + chunk);
        QTextCursor range(const_cast<QTextDocument*>(&whole));
        range.setPosition(start);
        range.setPosition(stop, QTextCursor::KeepAnchor);
        QTextDocument box;
        box.setDefaultFont(font);
        box.setDocumentMargin(margin);
        box.setDefaultTextOption(whole.defaultTextOption());
        QTextCursor(&box).insertFragment(range.selection());
        box.setTextWidth(size.width());
        QAbstractTextDocumentLayout* layout = box.documentLayout();
        // Lines must end above the bottom margin, e.g. a height of 100 with a margin of 4 leaves
        // 96.
        const qreal bottom = size.height() - margin;
        int fits = 0;
        bool full = false;
        for (QTextBlock block = box.begin(); block.isValid() && !full; block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            const QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                if (rect.top() + line.y() + line.height() > bottom) {
                    full = true;
                    break;
                }
                // fits counts from the box's start at 0, so it is an offset from start.
                fits = block.position() + line.textStart() + line.textLength();
                // A whole paragraph takes its mark along.
                if (i == lines->lineCount() - 1 && block.next().isValid())
                    fits = block.position() + block.length();
            }
        }
        if (full || stop == end)
            return start + std::min(fits, stop - start);
        chunk *= 2;
    }
}

// One name per field range, in document order, with duplicates kept.
QStringList VariableFieldNames(const QTextDocument& doc) {
    QStringList names;
    for (const TFieldRange& r : FieldRanges(doc))
        names << r.Name;
    return names;
}

} // namespace qv
