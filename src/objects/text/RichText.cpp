/*
 * Connects an object's 8-bit text and its context to Qt text documents. Text is loaded as RTF or
 * plain text using the object's code page and link colour. The font override writes to characters
 * and to block formats. Variable fields are marked and filled through the context's Substitute,
 * and link clicks set a variable and then either jump or fire an action.
 */
#include "objects/text/RichText.h"

#include "common/CodePage.h"
#include "objects/QuarvelObj.h"
#include "script/Vars.h"
#include "text/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qv {

// The link colour is set only when the context defines one; otherwise the option's default is
// used.
TRichTextOptions ContentOptions(const TQuarvelObj& object) {
    TRichTextOptions options;
    options.CodePage = CharsetCodePage(object.Charset());
    if (const TObjectContext* context = object.Context(); context && context->LinkColor)
        options.LinkColor = *context->LinkColor;
    return options;
}

void LoadObjectText(QTextDocument& doc, const TQuarvelObj& object, const std::string& text) {
    if (LooksLikeRtf(text)) {
        LoadRtf(doc, text, ContentOptions(object));
        return;
    }
    QString plain = object.ToUnicode(text);
    // A lone "\r" is left as it is.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    doc.setPlainText(plain);
}

void OverrideFont(QTextDocument& doc, const QFont& font, bool replaceStyle) {
    QTextCursor cursor(&doc);
    cursor.select(QTextCursor::Document);
    QTextCharFormat f;
    // The family list becomes this single family.
    f.setFontFamilies(QStringList{font.family()});
    f.setFontPointSize(font.pointSizeF());
    if (replaceStyle) {
        // Explicit false values clear styles as well: a font that is not bold resets every
        // character's weight to Normal.
        f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
        f.setFontItalic(font.italic());
        f.setFontUnderline(font.underline());
        f.setFontStrikeOut(font.strikeOut());
    } else {
        // Only the bits that are set: merging them adds to each character's own.
        if (font.bold())
            f.setFontWeight(QFont::Bold);
        if (font.italic())
            f.setFontItalic(true);
        if (font.underline())
            f.setFontUnderline(true);
        if (font.strikeOut())
            f.setFontStrikeOut(true);
    }
    cursor.mergeCharFormat(f);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor mark(block);
        // Each block's own char format is merged too, which the selection merge does not reach.
        mark.mergeBlockCharFormat(f);
    }
}

void MakeObjectFields(QTextDocument& doc, const TQuarvelObj& object) {
    // Fields are filled only when MakeVariableFields reports that it made some.
    if (MakeVariableFields(doc))
        FillObjectFields(doc, object);
}

void FillObjectFields(QTextDocument& doc, const TQuarvelObj& object) {
    const TObjectContext* context = object.Context();
    if (!context)
        return;
    FillVariableFields(doc, [&](const QString& name) {
        // Each field name goes to 8-bit, is substituted by the context, and comes back as Unicode.
        return object.ToUnicode(context->Substitute(object.FromUnicode(name)));
    });
}

std::string FieldWatchText(const QTextDocument& doc, const TQuarvelObj& object) {
    std::string text;
    // The last name also gets a space; a document without fields gives an empty string.
    for (const QString& name : VariableFieldNames(doc))
        text += object.FromUnicode(name) + ' ';
    return text;
}

// Nothing happens once the context is closing. The variable is set before the jump or the action,
// so the action can read it.
void LinkClicked(TQuarvelObj& object, const QString& text, const QString& target,
                 const std::function<void(const QString&)>& jump) {
    TObjectContext* context = object.Context();
    if (!context || context->IsClosing())
        return;
    context->SetVariable("HyperlinkClickedText", object.FromUnicode(text));
    if (jump && target.startsWith(QChar(':'))) {
        // The jump receives the name without the colon, and no action fires.
        jump(target.mid(1));
        return;
    }
    QString action = target;
    // Every break becomes CRLF: "a\rb\nc" becomes "a\r\nb\r\nc".
    action.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    action.replace(QChar('\r'), QChar('\n'));
    action.replace(QChar('\n'), QStringLiteral("\r\n"));
    object.FireAction(object.FromUnicode(action), kEventHyperlink);
}

} // namespace qv
