#include "objects/text/TextObject.h"

#include "objects/text/RichText.h"

#include <QPainter>

namespace qv {

TQuarvelText::TQuarvelText(TObjectContext* context, QWidget* parent)
    : TQuarvelDragObj(kObjTypeText, context, parent) {}

bool TQuarvelText::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 26:
        SetTxt(key.Text);
        return true;
    case 301:
        HorzMargin = key.Int;
        return true;
    case 302:
        VertMargin = key.Int;
        return true;
    default:
        // No click action, hint or word wrap: links carry the actions.
        return ApplyCommonKey(key, kFontKeys | kEnterExitKeys) ||
               TQuarvelDragObj::ApplyTypeKey(key);
    }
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
    const QRect area = rect().adjusted(LineW + HorzMargin, LineW + VertMargin, -LineW - HorzMargin,
                                       -LineW - VertMargin);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ShownText());
}

} // namespace qv
