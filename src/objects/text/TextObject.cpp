/*
 * Draws a text object: its rich or plain Text reduced to plain words, with variables substituted
 * through the context, word-wrapped inside its frame line and margins.
 */
#include "objects/text/TextObject.h"

#include "objects/text/RichText.h"

#include <QPainter>

namespace qv {

TQuarvelText::TQuarvelText(TObjectContext* context, QWidget* parent)
    : TQuarvelDragObj(kObjTypeText, context, parent) {}

// No click action, hint or word wrap: links carry the actions.
const TPropertyTable& TQuarvelText::ClassProperties() {
    // Built once on the first call; the table chains to the drag-object table and adds font,
    // enter/exit and caption groups plus the two margins.
    static const TObjProperty kOwn[] = {
        IntField<&TQuarvelText::HorzMargin>("HMARGIN="),
        IntField<&TQuarvelText::VertMargin>("VMARGIN="),
    };
    static const TPropertyTable table(
        staticMetaObject, &TQuarvelDragObj::ClassProperties(),
        {FontProperties(), EnterExitProperties(), CaptionProperties(), kOwn});
    return table;
}

QString TQuarvelText::ShownText() const {
    const std::string plain = RichTextToPlain(Text);
    return ToUnicode(Ctx ? Ctx->Substitute(plain) : plain);
}

void TQuarvelText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintObject(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette().color(QPalette::WindowText));
    // Each side is inset by LineW plus its margin, so a 100x40 object with LineW 1 and margins 4,2
    // gives a 90x34 text area.
    const QRect area = rect().adjusted(LineW + HorzMargin, LineW + VertMargin, -LineW - HorzMargin,
                                       -LineW - VertMargin);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ShownText());
}

} // namespace qv
