#include "objects/text/Articles.h"

#include "objects/text/RichText.h"

#include <QPlainTextEdit>

namespace qv {

const TPropertyTable& TBaseArticle::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TBaseArticle::TextFile>("FILENAME="),
        BoolField<&TBaseArticle::WordWrap>("WORDWRAP="),
        BoolField<&TBaseArticle::ScrollBars>("SCROLLBAR="),
        BoolField<&TBaseArticle::AllowCopy>("ALLOWCOPY="),
        BoolField<&TBaseArticle::OverrideFont>("OVERRIDEFONT="),
    };
    static const TPropertyTable table(
        staticMetaObject, &TQuarvelObj::ClassProperties(),
        {FontProperties(), EnterExitProperties(), HintProperties(), kOwn});
    return table;
}

// A linked article takes its text from the definition and has no word wrap,
// scroll bar or hint settings.
const TPropertyTable& TQuarvelLinkedArticle::ClassProperties() {
    static const TObjProperty kOwn[] = {
        Refused("WORDWRAP="),
        Refused("SCROLLBAR="),
        Refused("HINT="),
    };
    static const TPropertyTable table(staticMetaObject, &TBaseArticle::ClassProperties(),
                                      {CaptionProperties(), kOwn});
    return table;
}

void TBaseArticle::Loaded() {
    View = new QPlainTextEdit(this);
    View->setReadOnly(true);
    View->setFrameShape(QFrame::NoFrame);
    View->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const Qt::ScrollBarPolicy bars = ScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    View->setVerticalScrollBarPolicy(bars);
    View->setHorizontalScrollBarPolicy(bars);
    View->setTextInteractionFlags(AllowCopy
                                      ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                      : Qt::NoTextInteraction);
    QPalette p = View->palette();
    p.setColor(QPalette::Base, FillC);
    View->setPalette(p);
    View->setFont(font());
    View->document()->setDocumentMargin(4);
    View->setGeometry(rect().adjusted(LineW, LineW, -LineW, -LineW));
    Reload();
}

void TBaseArticle::Reload() {
    if (!View)
        return;
    std::string content;
    if (!TextFile.empty() && Ctx && Ctx->Files)
        Ctx->Files(Ctx->Substitute(TextFile), content);
    else
        content = Text;
    QString shown = ToUnicode(RichTextToPlain(content));
    shown.replace("\r\n", "\n");
    View->setPlainText(shown);
}

void TBaseArticle::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    if (View)
        View->setGeometry(rect().adjusted(LineW, LineW, -LineW, -LineW));
}

} // namespace qv
