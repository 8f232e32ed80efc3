// Rich text in a QTextDocument: reading RTF, plain and caret-code texts into
// a document and writing a document back as RTF. This is what the text
// objects, the text windows and text printing load their files through; none
// of it needs a live object or widget.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextFormat>

#include <functional>
#include <string>
#include <string_view>

class QTextDocument;
class QTextCursor;
class QFont;

namespace qv {

// Properties kept on the character formats of a loaded document.
enum : int {
    // The link target (QString): an action text, or ":" and a bookmark name.
    kLinkTargetProperty = QTextFormat::UserProperty + 1,
    // The underline as written (TRtfUnderline), Qt drawing only single lines.
    kUnderlineKindProperty,
    // Protected text (bool), left out of copies like hidden text.
    kProtectedProperty,
    // A variable field: the upper-cased reference text "[NAME]" (QString)
    // and a number telling neighbouring fields apart.
    kFieldNameProperty,
    kFieldIdProperty,
};

struct TRichTextOptions {
    // Link text takes this colour when it is valid.
    QColor LinkColor;
    // The code page of plain text (1252 unless a font's character set says
    // otherwise).
    int CodePage = 1252;
    // Caret-code files: lines of a paragraph are joined (true) or each line
    // is a paragraph.
    bool WordWrap = true;
};

// Replaces the document's content with the RTF text.
void LoadRtf(QTextDocument& doc, std::string_view rtf, const TRichTextOptions& options = {});
// Replaces the content with plain text: UTF-8 or UTF-16 when a byte-order
// mark says so, UTF-8 when the bytes are well-formed UTF-8 with some
// character beyond ASCII, otherwise 8-bit text in options.CodePage.
void LoadPlainText(QTextDocument& doc, std::string_view bytes,
                   const TRichTextOptions& options = {});
// RTF when the bytes look like RTF, plain text otherwise.
void LoadRichText(QTextDocument& doc, std::string_view bytes, const TRichTextOptions& options = {});
// A text file's bytes: a name ending in ".TXT" (any case) is caret-code
// markup; anything else goes through LoadRichText.
void LoadTextFile(QTextDocument& doc, std::string_view bytes, std::string_view fileName,
                  const TRichTextOptions& options = {});

// The document as RTF: fonts, colours, character and paragraph formats,
// links (double-underlined text followed by the hidden target), bookmarks
// and pictures (as PNG).
std::string SaveRtf(const QTextDocument& doc);

// Where a bookmark starts, or -1.
int FindBookmark(const QTextDocument& doc, const QString& name);
// The names of the bookmarks, in document order.
QStringList Bookmarks(const QTextDocument& doc);
// The link target at a document position (empty when there is no link).
QString LinkTargetAt(const QTextDocument& doc, int position);

// Variable fields: every "[" ... "]" range (extended until its brackets
// balance, so nested references stay whole) is marked as a field named by
// its upper-cased text. Returns the number of fields.
int MakeVariableFields(QTextDocument& doc);
// Replaces each field's shown text with `fill(name)`, keeping its format.
void FillVariableFields(QTextDocument& doc, const std::function<QString(const QString&)>& fill);
// The names of the fields, in document order.
QStringList VariableFieldNames(const QTextDocument& doc);

// Text flow through boxes: the position up to which the text from `start`
// fits a box of `size` (the document margin `margin` inside it) when laid
// out with `font`. A paragraph that fits whole takes its mark along.
int FitInBox(const QTextDocument& whole, int start, QSize size, const QFont& font, int margin);

} // namespace qv
