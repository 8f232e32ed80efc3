/*
 * Builds the property table of the playable placeholders and paints every placeholder as its
 * ordinary object, with a one-line note on top naming what its player needs or which file it
 * holds.
 */
#include "objects/players/Placeholder.h"

#include <QPainter>

namespace qv {

TPlaceholderObj::TPlaceholderObj(TObjectType objType, TObjectContext* context, QWidget* parent)
    : TQuarvelObj(objType, context, parent) {}

const TPropertyTable& TPlayerPlaceholder::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TPlayerPlaceholder::FileName>("FILENAME="),
        BoolField<&TPlayerPlaceholder::Loop>("LOOPPLAYBACK="),
        TextField<&TPlayerPlaceholder::DoneAction>("OBJDONEACTION="),
        TextField<&TPlayerPlaceholder::CancelAction>("OBJCANCELACTION="),
    };
    // The base object's table is passed as the parent of these four keys; both statics are built
    // on the first call and shared by every instance.
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(), {kOwn});
    return table;
}

// Only records the name and repaints so the note shows it; nothing is loaded, and it reports
// success whatever the name.
bool TPlaceholderObj::SetFileName(const std::string& file) {
    FileName = file;
    update();
    return true;
}

QString TPlaceholderObj::Note() const {
    switch (Type) {
    case kObjTypeWebBrowser:
        return QStringLiteral("Requires Internet Explorer 4+");
    case kObjTypeFlash:
        return QStringLiteral("Requires Flash Player");
    default:
        // Every type other than the browser and Flash lands here, so a media player's note shows
        // its file, or "no file" when the name is empty.
        return QStringLiteral("Media Player: ") +
               (FileName.empty() ? QStringLiteral("no file") : ToUnicode(FileName));
    }
}

void TPlaceholderObj::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintObject(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont note("Arial");
    note.setPointSize(10);
    painter.setFont(note);
    painter.setPen(Qt::black);
    // Opaque mode fills a grey box behind the text, so the note stays readable over whatever
    // PaintObject drew.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(0xC0, 0xC0, 0xC0));
    // The baseline is one ascent below the frame's inner edge, so the text's top meets the frame:
    // with LineW 3 and ascent 12 it is drawn at (5, 15).
    const QPoint at(LineW + 2, LineW + QFontMetrics(note).ascent());
    painter.drawText(at, Note());
}

} // namespace qv
