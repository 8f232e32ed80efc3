/*
 * Paints the note and sizes the popup that carries it. TQuarvelStickyNote's paint fills and
 * outlines a box that leaves a strip of ShadowSize pixels at the bottom, shades that strip, draws
 * Text inset by XOffset and YOffset, and keeps the height DrawPopupText answers for TextHeight.
 * TPopUpStickyNoteForm creates its note with no shadow, keeps it covering its whole client area on
 * every resize, and computes with NoteSize the client size a text needs.
 */
#include "dialogs/PopUpStickyNote.h"

#include "dialogs/PopUpBalloon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <climits>

namespace qv {

namespace {

constexpr QColor kOutline(118, 118, 118);
constexpr QColor kShadowColor(148, 148, 148);
// The strip's ends fade out in two steps.
constexpr QColor kShadowEnd(220, 220, 220);
constexpr QColor kShadowNearEnd(188, 188, 188);

} // namespace

TQuarvelStickyNote::TQuarvelStickyNote(QWidget* parent)
    : QWidget(parent), BackgroundColor(QApplication::palette().color(QPalette::ToolTipBase)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TQuarvelStickyNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A negative ShadowSize counts as no shadow.
    const int shadow = std::max(ShadowSize, 0);
    const QRect box(0, 0, width(), height() - shadow);
    // Beside the strip the page shows through the note's own window: the
    // note keeps the parent's background there.
    if (shadow > 0)
        painter.fillRect(QRect(0, box.bottom() + 1, width(), shadow),
                         palette().color(QPalette::Window));
    painter.fillRect(box, BackgroundColor);
    painter.setPen(kOutline);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (shadow > 1) {
        // Example: width 100 gives a strip from x=4 to x=95; columns 4 and 95 get kShadowEnd, 5
        // and 94 kShadowNearEnd, the rest kShadowColor.
        const int left = 4, right = box.width() - 5;
        for (int x = left; x <= right; ++x) {
            const int fromEnd = std::min(x - left, right - x);
            painter.setPen(fromEnd == 0   ? kShadowEnd
                           : fromEnd == 1 ? kShadowNearEnd
                                          : kShadowColor);
            painter.drawLine(x, box.bottom() + 1, x, box.bottom() + shadow);
        }
    }

    // The height is stored only when the note paints, so TextHeight reports the last painted text.
    MeasuredTextHeight =
        DrawPopupText(painter, box.adjusted(XOffset, YOffset, -XOffset, -YOffset), Alignment, Text);
}

TPopUpStickyNoteForm::TPopUpStickyNoteForm(QWidget* owner)
    : TPopUpPalette(owner), StickyNote(new TQuarvelStickyNote(this)) {
    StickyNote->setObjectName(QStringLiteral("StickyNote"));
    StickyNote->ShadowSize = 0;
}

QSize TPopUpStickyNoteForm::NoteSize(const QString& text, int screenWidth) const {
    const TQuarvelStickyNote& note = *StickyNote;
    const QSize measured = TPopUpBalloonForm::TextSize(font(), text);
    int width = measured.width() + 2 * note.XOffset;
    int textHeight = measured.height();
    // The note may be at most the screen's width less the shadow and 10 pixels. Example: 800 wide
    // with no shadow and XOffset 8 allows 790, and a 900-pixel text is wrapped at 774.
    const int widest = screenWidth - note.ShadowSize - 10;
    if (width > widest) {
        width = widest;
        // The tall rectangle leaves the height unlimited, so only the width decides where lines
        // wrap.
        textHeight = QFontMetrics(font())
                         .boundingRect(QRect(0, 0, width - 2 * note.XOffset, INT_MAX / 4),
                                       Qt::TextWordWrap | Qt::TextExpandTabs, text)
                         .height();
    }
    return {width, textHeight + 2 * note.YOffset + note.ShadowSize};
}

void TPopUpStickyNoteForm::resizeEvent(QResizeEvent* event) {
    StickyNote->setGeometry(rect());
    TPopUpPalette::resizeEvent(event);
}

} // namespace qv
