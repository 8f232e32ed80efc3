// SaveRtf: a document written back as RTF that the reader (and other rich-text
// programs) read into the same document.
#include "text/qt/RichTextDocument.h"

#include "common/CodePage.h"
#include "text/RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <map>

namespace qv {

namespace {

// Pixels to twips at 15 per pixel, which is 1440 twips per inch over 96 pixels per inch, rounded
// to the nearest whole. For example, 2.5 px gives 37.5, which rounds to 38.
int Twips(qreal px) {
    return static_cast<int>(std::lround(px * 15));
}

// Builds the body in Body while walking the document. The font and colour tables grow as the body
// first refers to each font or colour, so the header and tables can only be written once the body
// is done.
class TRtfWriter {
public:
    explicit TRtfWriter(const QTextDocument& doc) : Doc(doc) {}

    std::string Write() {
        // The body first: it fills the font and colour tables.
        // Paragraphs are separated by marks; a table's last row ends itself.
        // Qt keeps an empty paragraph before every table, which RTF has not.
        std::vector<QTextFrame::iterator> items;
        for (auto it = Doc.rootFrame()->begin(); !it.atEnd(); ++it)
            items.push_back(it);
        bool first = true, afterTable = false;
        for (size_t i = 0; i < items.size(); ++i) {
            QTextTable* table = qobject_cast<QTextTable*>(items[i].currentFrame());
            const QTextBlock block = items[i].currentBlock();
            // A block of length 1 holds only its paragraph mark, so an empty paragraph directly
            // followed by a table is skipped. It then writes no \par either.
            if (!table && block.isValid() && block.length() <= 1 && i + 1 < items.size() &&
                qobject_cast<QTextTable*>(items[i + 1].currentFrame()))
                continue;
            // No \par follows a table, because Table already closes its last row with \row and a
            // \pard.
            if (!first && !afterTable)
                Body += "\\par\n";
            first = false;
            afterTable = table != nullptr;
            if (table)
                Table(*table);
            else if (block.isValid())
                Block(block);
        }
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
        // The default tab distance goes out in twips. For example, 80 px gives \deftab1200; a zero
        // distance writes nothing.
        const int tab = Twips(Doc.defaultTextOption().tabStopDistance());
        if (tab > 0)
            out += "\\deftab" + std::to_string(tab);
        out += "\n{\\fonttbl";
        for (size_t i = 0; i < Fonts.size(); ++i) {
            // Each entry's number is its index, which is the same N the body used in \fN.
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
            Escape(out, Fonts[i], true);
            out += ";}";
        }
        // The colour table opens with an empty entry (index 0, the automatic colour). This is why
        // ColorIndex counts from 1.
        out += "}\n{\\colortbl;";
        for (QRgb c : Colors)
            out += "\\red" + std::to_string(qRed(c)) + "\\green" + std::to_string(qGreen(c)) +
                   "\\blue" + std::to_string(qBlue(c)) + ";";
        out += "}\n";
        out += Body;
        out += "}";
        return out;
    }

private:
    const QTextDocument& Doc;
    std::string Body;
    std::vector<QString> Fonts;
    std::vector<QRgb> Colors;

    // Linear search; a family not seen before is appended, so indices stay stable for the whole
    // write.
    int FontIndex(const QString& family) {
        for (size_t i = 0; i < Fonts.size(); ++i)
            if (Fonts[i] == family)
                return static_cast<int>(i);
        Fonts.push_back(family);
        return static_cast<int>(Fonts.size() - 1);
    }

    int ColorIndex(const QColor& colour) {
        // Alpha is masked off, so the same red at two opacities shares one entry.
        const QRgb rgb = colour.rgb() & 0xFFFFFF;
        for (size_t i = 0; i < Colors.size(); ++i)
            if (Colors[i] == rgb)
                return static_cast<int>(i + 1);
        Colors.push_back(rgb);
        return static_cast<int>(Colors.size());
    }

    // Text in 8-bit where Windows-1252 has the character, \u otherwise, so
    // readers without Unicode still show the common text.
    static void Escape(std::string& out, const QString& text, bool plainOnly = false) {
        // With plainOnly (font and bookmark names), tab, line separator and no-break space skip
        // their control words and fall through to the general cases below.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (!plainOnly && c == '\t') {
                out += "\\tab ";
            } else if (!plainOnly && c == QChar::LineSeparator) {
                out += "\\line ";
            } else if (!plainOnly && c == 0xA0) {
                out += "\\~";
            } else if (c >= 0x20 && c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                // Other control characters below 0x20 are dropped.
                continue;
            } else {
                std::string utf8;
                // The character is converted through UTF-8 to Windows-1252. "?" means it has no
                // code there; a real "?" is ASCII and never reaches this branch, so the check
                // cannot misfire.
                AppendUtf8(utf8, c);
                const std::string ansi = Utf8ToCp1252(utf8);
                if (ansi != "?") {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned char>(ansi[0]));
                    out += hex;
                } else {
                    out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
                }
            }
        }
    }

    void Block(const QTextBlock& block, bool inTable = false) {
        const QTextBlockFormat b = block.blockFormat();
        // \pard resets paragraph properties so none carry over from the previous paragraph. \intbl
        // marks a paragraph inside a table cell.
        Body += inTable ? "\\pard\\intbl" : "\\pard";
        const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
        Body += a & Qt::AlignHCenter   ? "\\qc"
                : a & Qt::AlignRight   ? "\\qr"
                : a & Qt::AlignJustify ? "\\qj"
                                       : "\\ql";
        // Zero values are left out, since \pard has already reset them to zero.
        auto twips = [&](const char* word, qreal px) {
            if (px != 0)
                Body += std::string("\\") + word + std::to_string(Twips(px));
        };
        twips("li", b.leftMargin());
        twips("ri", b.rightMargin());
        twips("fi", b.textIndent());
        twips("sb", b.topMargin());
        twips("sa", b.bottomMargin());
        switch (b.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // Qt gives a percentage, while RTF counts 240 per single line under \slmult1. For
            // example, 150% gives \sl360\slmult1.
            Body += "\\sl" + std::to_string(std::lround(b.lineHeight() * 240 / 100)) + "\\slmult1";
            break;
        case QTextBlockFormat::MinimumHeight:
            twips("sl", b.lineHeight());
            break;
        case QTextBlockFormat::FixedHeight:
            // A negative \sl means an exact height. For example, a fixed 20 px gives \sl-300.
            twips("sl", -b.lineHeight());
            break;
        default:
            break;
        }
        for (const QTextOption::Tab& tab : b.tabPositions()) {
            // The tab type word must come before its \tx. Left tabs have no type word.
            if (tab.type == QTextOption::CenterTab)
                Body += "\\tqc";
            else if (tab.type == QTextOption::RightTab)
                Body += "\\tqr";
            else if (tab.type == QTextOption::DelimiterTab)
                Body += "\\tqdec";
            twips("tx", tab.position);
        }
        // The paragraph mark's size keeps the height of an empty paragraph.
        Body += "\\plain";
        // Written outside any fragment group, so these words format the paragraph mark itself.
        CharWords(block.charFormat());
        Body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it)
            Fragment(it.fragment());
    }

    // Rows of cells; a cell's paragraphs are marked as in the table, and the
    // columns share the width evenly.
    void Table(const QTextTable& table) {
        // At least one column keeps the division defined. The cell edges split 9000 twips evenly;
        // for example, 3 columns give \cellx3000, \cellx6000 and \cellx9000.
        const int columns = std::max(table.columns(), 1);
        for (int r = 0; r < table.rows(); ++r) {
            Body += "\\trowd";
            for (int c = 1; c <= columns; ++c)
                Body += "\\cellx" + std::to_string(c * 9000 / columns);
            Body += '\n';
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                bool firstBlock = true;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    // Items that are not blocks, such as nested frames, are skipped. Only a cell's
                    // paragraphs are written, separated by \par and closed by \cell.
                    if (!it.currentBlock().isValid())
                        continue;
                    if (!firstBlock)
                        Body += "\\par\n";
                    firstBlock = false;
                    Block(it.currentBlock(), true);
                }
                Body += "\\cell\n";
            }
            Body += "\\row\n";
        }
        // The paragraph after the table starts clear of it.
        Body += "\\pard";
    }

    void CharWords(const QTextCharFormat& c) {
        const QStringList families = c.fontFamilies().toStringList();
        if (!families.isEmpty())
            Body += "\\f" + std::to_string(FontIndex(families.first()));
        // The size is written only when set explicitly, in half-points. For example, 10.5 pt gives
        // \fs21.
        if (c.hasProperty(QTextFormat::FontPointSize))
            Body += "\\fs" + std::to_string(std::lround(c.fontPointSize() * 2));
        // Any weight from DemiBold upward counts as bold, since RTF has only one bold.
        if (c.fontWeight() >= QFont::DemiBold)
            Body += "\\b";
        if (c.fontItalic())
            Body += "\\i";
        if (c.fontStrikeOut())
            Body += "\\strike";
        if (c.fontCapitalization() == QFont::AllUppercase)
            Body += "\\caps";
        if (c.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            Body += "\\super";
        else if (c.verticalAlignment() == QTextCharFormat::AlignSubScript)
            Body += "\\sub";
        if (c.hasProperty(QTextFormat::ForegroundBrush))
            Body += "\\cf" + std::to_string(ColorIndex(c.foreground().color()));
        if (c.hasProperty(QTextFormat::BackgroundBrush))
            Body += "\\highlight" + std::to_string(ColorIndex(c.background().color()));
        if (c.boolProperty(kProtectedProperty))
            Body += "\\protect";
        // A link's underline is the link's own, written with the link.
        if (c.hasProperty(kLinkTargetProperty))
            return;
        const auto kind = static_cast<TRtfUnderline>(c.intProperty(kUnderlineKindProperty));
        if (c.fontUnderline() || kind != TRtfUnderline::None) {
            static const char* const kWords[] = {"\\ul",     "\\ul",     "\\uldb", "\\uld",
                                                 "\\uldash", "\\ulwave", "\\ulth", "\\ulw"};
            Body += kWords[static_cast<size_t>(kind) < std::size(kWords) ? static_cast<size_t>(kind)
                                                                         : 0];
        }
    }

    void Fragment(const QTextFragment& fragment) {
        const QTextCharFormat c = fragment.charFormat();
        // A bookmark spans the fragment that carries its name.
        for (const QString& name : c.anchorNames()) {
            Body += "{\\*\\bkmkstart ";
            Escape(Body, name, true);
            Body += "}";
        }
        FragmentBody(fragment, c);
        for (const QString& name : c.anchorNames()) {
            Body += "{\\*\\bkmkend ";
            Escape(Body, name, true);
            Body += "}";
        }
    }

    void FragmentBody(const QTextFragment& fragment, const QTextCharFormat& c) {
        // Each fragment is its own group, so its character words end with it and do not need
        // undoing.
        Body += "{";
        CharWords(c);
        if (c.isImageFormat()) {
            Picture(c.toImageFormat());
            Body += "}";
            return;
        }
        const bool link = c.hasProperty(kLinkTargetProperty);
        // A link's text is written double-underlined and followed by a hidden group holding the
        // target. For example, target "a\r\nb" becomes {\v a\par b}.
        if (link)
            Body += "\\uldb";
        Body += ' ';
        Escape(Body, fragment.text());
        Body += "}";
        if (link) {
            // The target as hidden text; its line breaks are paragraph marks.
            Body += "{\\v ";
            QString target = c.stringProperty(kLinkTargetProperty);
            target.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const QStringList lines = target.split(QChar('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i)
                    Body += "\\par ";
                Escape(Body, lines[i]);
            }
            Body += "}";
        }
    }

    void Picture(const QTextImageFormat& format) {
        // The picture comes from the document's image resources by name. If none is found, only
        // the fragment's empty group remains.
        const QVariant resource = Doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image = resource.value<QImage>();
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // \picw and \pich are the PNG's pixel size. The goal sizes use the format's width or
        // height when positive, otherwise the image's, converted to twips.
        const qreal w = format.width() > 0 ? format.width() : image.width();
        const qreal h = format.height() > 0 ? format.height() : image.height();
        Body += "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" +
                std::to_string(image.height()) + "\\picwgoal" + std::to_string(Twips(w)) +
                "\\pichgoal" + std::to_string(Twips(h)) + "\n";
        static const char kHex[] = "0123456789abcdef";
        for (qsizetype i = 0; i < png.size(); ++i) {
            const auto b = static_cast<unsigned char>(png[i]);
            Body += kHex[b >> 4];
            Body += kHex[b & 15];
            // The PNG bytes are written as hex with a line break after every 64 bytes, which is
            // 128 hex digits.
            if (i % 64 == 63)
                Body += '\n';
        }
        Body += "}";
    }
};

} // namespace

std::string SaveRtf(const QTextDocument& doc) {
    // Each call uses a fresh writer, because the font and colour tables accumulate in it.
    return TRtfWriter(doc).Write();
}

} // namespace qv
