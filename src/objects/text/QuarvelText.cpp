/*
 * Shows the object's Txt in a TSpecialWPRichText label that exists from page enter to page exit.
 * Rebuild copies the object's colour, font and cursor to the label and reloads its content through
 * BuildContent. Variable changes refill the fields in place. A font change after loading rewrites
 * Txt as RTF with the font applied. Link clicks always run as actions, because no bookmark jump is
 * given.
 */
#include "objects/text/QuarvelText.h"

#include "objects/text/RichText.h"
#include "objects/text/SpecialWPRichText.h"

#include <QPainter>
#include <QTextDocument>

namespace qv {

TQuarvelText::TQuarvelText(TObjectContext* context, QWidget* parent)
    : TQuarvelDragObj(kObjTypeText, context, parent) {}

TQuarvelText::~TQuarvelText() = default;

// No click action or hint: links carry the actions.
const TPropertyTable& TQuarvelText::ClassProperties() {
    static const TObjProperty kOwn[] = {
        IntField<&TQuarvelText::HorzMargin>("HMARGIN="),
        IntField<&TQuarvelText::VertMargin>("VMARGIN="),
    };
    static const TPropertyTable table(
        staticMetaObject, &TQuarvelDragObj::ClassProperties(),
        {FontProperties(), EnterExitProperties(), CaptionProperties(), kOwn});
    return table;
}

// The margin is 0 because the spacing comes from LabelRect's HorzMargin and VertMargin.
void TQuarvelText::BuildContent(QTextDocument& doc) const {
    doc.setDefaultFont(font());
    doc.setDocumentMargin(0);
    LoadObjectText(doc, *this, Text);
    MakeObjectFields(doc, *this);
}

// Without a label the text is built in a scratch document, so its fields still carry the current
// variable values.
QString TQuarvelText::ShownText() const {
    if (Label)
        return Label->document()->toPlainText();
    QTextDocument doc;
    BuildContent(doc);
    return doc.toPlainText();
}

// Frame and margin are taken from each side: width 100 with LineW 1 and HorzMargin 5 gives 88.
QRect TQuarvelText::LabelRect() const {
    return rect().adjusted(LineW + HorzMargin, LineW + VertMargin, -LineW - HorzMargin,
                           -LineW - VertMargin);
}

void TQuarvelText::PageEnter() {
    if (Label)
        return;
    Label = new TSpecialWPRichText(this);
    Label->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label->setLineWrapMode(QTextEdit::WidgetWidth);
    connect(Label, &TSpecialWPRichText::LinkClicked, this,
            [this](const QString& text, const QString& target) {
                // The empty jump makes even ":" targets run as actions.
                LinkClicked(*this, text, target, {});
            });
    Label->setGeometry(LabelRect());
    Rebuild();
    Label->show();
}

void TQuarvelText::PageExit() {
    delete Label;
}

void TQuarvelText::Rebuild() {
    if (!Label)
        return;
    // The default text colour is the font colour.
    QPalette p = Label->palette();
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    Label->setPalette(p);
    Label->setFont(font());
    // The label's viewport would otherwise not show the object's cursor.
    Label->viewport()->setCursor(cursor());
    BuildContent(*Label->document());
    Label->update();
}

void TQuarvelText::SetTxt(const std::string& text) {
    TQuarvelDragObj::SetTxt(text);
    Rebuild();
}

void TQuarvelText::Refresh(int param) {
    if (param == 0)
        Rebuild();
}

// The object itself is repainted even when no label exists.
void TQuarvelText::TextVarChanged() {
    if (Label) {
        FillObjectFields(*Label->document(), *this);
        Label->update();
    }
    update();
}

// A font change after loading (SetObjectFont) rewrites the text itself: every
// character takes the font's name and size, and its style when the style
// changed (otherwise the style bits are added), and the result is kept as RTF.
void TQuarvelText::FontChanged() {
    // Bold is 1, italic 2, underline 4 and strike-out 8, so bold italic gives 3.
    const int style = (font().bold() ? 1 : 0) | (font().italic() ? 2 : 0) |
                      (font().underline() ? 4 : 0) | (font().strikeOut() ? 8 : 0);
    // AppliedStyle -1 means no style has been recorded yet, so the first call only records the
    // style.
    const bool first = AppliedStyle < 0;
    const bool styleChanged = style != AppliedStyle;
    AppliedStyle = style;
    if (first || !Live)
        return;
    QTextDocument doc;
    doc.setDefaultFont(font());
    LoadObjectText(doc, *this, Text);
    // When the style is unchanged, only the family and size are imposed and the style bits are
    // added.
    OverrideFont(doc, font(), styleChanged);
    // The rewritten text replaces Text, so later rebuilds keep the font.
    Text = SaveRtf(doc);
    Rebuild();
}

void TQuarvelText::resizeEvent(QResizeEvent* event) {
    TQuarvelDragObj::resizeEvent(event);
    if (Label)
        Label->setGeometry(LabelRect());
}

void TQuarvelText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintObject(painter);
}

} // namespace qv
