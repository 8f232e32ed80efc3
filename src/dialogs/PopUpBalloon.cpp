/*
 * Draws a speech balloon over a saved copy of the screen behind it, and places one so that its
 * stem points at a spot. Body and StemTip split the control into the body and the stem's strip on
 * the StemPos side. paintEvent unites the rounded body with a triangular stem, draws a two-step
 * shadow and the outline, then the text. TPopUpBalloonForm fills its client with one balloon and
 * takes the screen behind it just before showing, and PlaceBalloon picks the form's top-left
 * corner, stem side and stem offset.
 */
#include "dialogs/PopUpBalloon.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <climits>

namespace qv {

namespace {

constexpr QColor kOutline(178, 178, 162);
// The popup's balloon is cream.
constexpr QColor kCream(255, 251, 240);
// Room kept at the right and bottom of the body for its shadow.
constexpr int kShadow = 2;
constexpr int kRounding = 8;

} // namespace

TQuarvelBalloon::TQuarvelBalloon(QWidget* parent) : QWidget(parent) {
    // Each paint starts by laying the saved screen, or black, under everything.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// With StemSize 16 on a control 100 wide, spLeft gives a body spanning x 16..99, and spRight gives
// 0..83.
QRect TQuarvelBalloon::Body() const {
    QRect body = rect();
    switch (StemPos) {
    case spLeft:
        body.setLeft(StemSize);
        break;
    case spTop:
        body.setTop(StemSize);
        break;
    case spRight:
        body.setRight(width() - 1 - StemSize);
        break;
    case spBottom:
        body.setBottom(height() - 1 - StemSize);
        break;
    }
    return body;
}

// The tip lies on the outer edge of the stem's side, moved along it from the middle by StemOffset:
// spBottom on a 60x40 control with offset 5 gives (35, 39).
QPoint TQuarvelBalloon::StemTip() const {
    switch (StemPos) {
    case spLeft:
        return {0, height() / 2 + StemOffset};
    case spTop:
        return {width() / 2 + StemOffset, 0};
    case spRight:
        return {width() - 1, height() / 2 + StemOffset};
    case spBottom:
        // spBottom breaks out to the return below, which also serves any other value.
        break;
    }
    return {width() / 2 + StemOffset, height() - 1};
}

void TQuarvelBalloon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (Behind.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, Behind);

    // The body leaves room for its shadow on the far sides; the stem's base
    // sits on the body's edge, centred on the tip's line.
    const QRect body = Body().adjusted(0, 0, StemPos == spRight ? 0 : -kShadow,
                                       StemPos == spBottom ? 0 : -kShadow);
    const QPoint tip = StemTip();
    // Setting the low bit makes the half-width odd: StemWidth 4 and 5 both give 5, so the base
    // spans 11 pixels, from tip-5 to tip+6.
    const int half = StemWidth | 1;
    QPolygonF stem;
    switch (StemPos) {
    case spLeft:
        // The base points sit inside the body's edge, so the stem overlaps the body and the two
        // merge when united.
        stem << QPointF(body.left() + 1, tip.y() - half) << QPointF(tip) + QPointF(0.5, 0.5)
             << QPointF(body.left() + 1, tip.y() + half + 1);
        break;
    case spTop:
        stem << QPointF(tip.x() - half, body.top() + 1) << QPointF(tip) + QPointF(0.5, 0.5)
             << QPointF(tip.x() + half + 1, body.top() + 1);
        break;
    case spRight:
        stem << QPointF(body.right(), tip.y() - half) << QPointF(tip) + QPointF(0.5, 0.5)
             << QPointF(body.right(), tip.y() + half + 1);
        break;
    case spBottom:
        stem << QPointF(tip.x() - half, body.bottom()) << QPointF(tip) + QPointF(0.5, 0.5)
             << QPointF(tip.x() + half + 1, body.bottom());
        break;
    }
    QPainterPath outline;
    // The half-pixel shift puts the one-pixel pen on pixel centres.
    outline.addRoundedRect(QRectF(body).adjusted(0.5, 0.5, 0.5, 0.5), kRounding, kRounding);
    QPainterPath stemPath;
    stemPath.addPolygon(stem);
    stemPath.closeSubpath();
    // The union is one path, so no outline is drawn across the stem's base.
    outline = outline.united(stemPath);

    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow in two steps.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawPath(outline.translated(2, 2));
    painter.setBrush(QColor(0, 0, 0, 36));
    painter.drawPath(outline.translated(1, 1));
    // The body is filled over the two shadows, so only their offset rims show.
    painter.setBrush(BackgroundColor);
    painter.setPen(QPen(kOutline, 1));
    painter.drawPath(outline);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The text goes in the unshrunk body, inset by XOffset and YOffset, and its height is kept for
    // TextHeight(), which holds only after a paint.
    MeasuredTextHeight = DrawPopupText(
        painter, Body().adjusted(XOffset, YOffset, -XOffset, -YOffset), Alignment, Text);
}

TPopUpBalloonForm::TPopUpBalloonForm(QWidget* owner)
    : TPopUpPalette(owner), TextBalloon(new TQuarvelBalloon(this)) {
    TextBalloon->setObjectName(QStringLiteral("TextBalloon"));
    TextBalloon->BackgroundColor = kCream;
    TextBalloon->XOffset = 8;
    TextBalloon->YOffset = 8;
    TextBalloon->StemSize = 16;
    TextBalloon->StemPos = spBottom;
    TextBalloon->Alignment = Qt::AlignHCenter;
}

QSize TPopUpBalloonForm::TextSize(const QFont& font, const QString& text) {
    // Each side of the box is bounded by a quarter of INT_MAX, so no line wraps.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4), Qt::TextExpandTabs, text)
        .size();
}

void TPopUpBalloonForm::AboutToShow() {
    // Taken before showing, while the screen still shows what the popup will cover.
    TextBalloon->Behind = ScreenBehind(parentWidget(), geometry());
}

void TPopUpBalloonForm::resizeEvent(QResizeEvent* event) {
    // The balloon fills the form, so resizing the form resizes the balloon.
    TextBalloon->setGeometry(rect());
    TPopUpPalette::resizeEvent(event);
}

TBalloonPlace PlaceBalloon(const QPoint& tip, const QSize& client, const QRect& screen) {
    TBalloonPlace place;
    // The balloon goes above the tip, its bottom on the tip's row. When that is too high it flips
    // below with the stem on top; when it is too low it is pushed up to the screen's bottom.
    int top = tip.y() - client.height();
    if (top < screen.top()) {
        place.Stem = spTop;
        top = tip.y();
    } else if (top + client.height() > screen.bottom() + 1) {
        top = screen.bottom() + 1 - client.height();
    }
    // The balloon is centred on the tip, then pushed inside the right edge and then the left, so
    // the left edge wins when the balloon is wider than the screen.
    int left = tip.x() - client.width() / 2;
    if (left + client.width() > screen.right() + 1)
        left = screen.right() + 1 - client.width();
    if (left < screen.left())
        left = screen.left();
    place.TopLeft = {left, top};
    // The stem makes up for the shift: a tip at (1000, 300) with a client 120 wide on a screen
    // ending at x 1023 puts left at 904, and the stem 36 right of the middle.
    place.StemOffset = tip.x() - left - client.width() / 2;
    return place;
}

} // namespace qv
