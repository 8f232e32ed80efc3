#include "objects/text/Articles.h"

#include "objects/text/RichText.h"

#include <QPlainTextEdit>

namespace qv {

bool TBaseArticle::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 22:
        TextFile = key.Text;
        return true;
    case 20:
        WordWrap = key.Bool();
        return true;
    case 104:
        ScrollBars = key.Bool();
        return true;
    case 550:
        AllowCopy = key.Bool();
        return true;
    case 551:
        OverrideFont = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kFontKeys | kEnterExitKeys | kHintKey);
    }
}

bool TQuarvelLinkedArticle::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 26:
        SetTxt(key.Text);
        return true;
    case 20:
    case 104:
    case 99:
        return false;
    default:
        return TBaseArticle::ApplyTypeKey(key);
    }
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
