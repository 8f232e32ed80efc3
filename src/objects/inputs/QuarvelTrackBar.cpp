/*
 * Runs a track bar in which a thumb slides along a track between Minimum and Maximum, and the
 * bound variable holds the position. Script keys and the setters change the bounds and the value
 * through SetValue, which only clamps and repaints. Mouse handlers move Position and report each
 * user change through UserChanged, which publishes the value and then fires the change action, or
 * the changing action during a drag. VarChanged and Init bring the variable's value in. Painting
 * places the track and thumb from the current bounds, using a picture when one is shown.
 */
#include "objects/inputs/QuarvelTrackBar.h"

#include "imaging/PictureCache.h"
#include "objects/ObjectPainting.h"
#include "objects/inputs/WholeNumber.h"
#include "script/ActionEval.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace qv {

TQuarvelTrackBar::TQuarvelTrackBar(TObjectContext* context, QWidget* parent)
    : TQuarvelObj(kObjTypeTrackBar, context, parent) {}

const TPropertyTable& TQuarvelTrackBar::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelTrackBar::ChangeAction>("OBJACTION="),
        TextField<&TQuarvelTrackBar::ChangingAction>("CHANGINGACTION="),
        SetterProperty<TQuarvelTrackBar>(
            "ALIGN=", TPropertyKind::Integer,
            [](TQuarvelTrackBar& o, const TKeyValue& v) { o.Vertical = v.Int == 1; },
            [](const TQuarvelTrackBar& o) { return std::string(o.Vertical ? "1" : "0"); }),
        IntField<&TQuarvelTrackBar::InitialValue>("INITSTATE="),
        // The range keeps at least one step; the position stays inside it.
        SetterProperty<TQuarvelTrackBar>(
            "MIN=", TPropertyKind::Integer,
            [](TQuarvelTrackBar& o, const TKeyValue& v) {
                // The other bound moves to keep one step. For example, with 0..100, MIN=150 makes
                // the range 150..151, and the position is pulled up to 150 without being
                // published.
                o.Minimum = v.Int;
                if (o.Maximum < o.Minimum)
                    o.Maximum = o.Minimum + 1;
                o.SetValue(o.Position);
            },
            [](const TQuarvelTrackBar& o) { return std::to_string(o.Minimum); }),
        SetterProperty<TQuarvelTrackBar>(
            "MAX=", TPropertyKind::Integer,
            [](TQuarvelTrackBar& o, const TKeyValue& v) {
                // With a minimum of 0, MAX=-5 gives a range of -6..-5.
                o.Maximum = v.Int;
                if (o.Maximum < o.Minimum)
                    o.Minimum = o.Maximum - 1;
                o.SetValue(o.Position);
            },
            [](const TQuarvelTrackBar& o) { return std::to_string(o.Maximum); }),
        SetterProperty<TQuarvelTrackBar>(
            "THUMBSIZE=", TPropertyKind::Integer,
            [](TQuarvelTrackBar& o, const TKeyValue& v) {
                // One key sets both sides, never below 1. The getter reports the width only.
                o.ThumbWidth = o.ThumbHeight = std::max(1, v.Int);
            },
            [](const TQuarvelTrackBar& o) { return std::to_string(o.ThumbWidth); }),
        SetterProperty<TQuarvelTrackBar>(
            "TRACKSIZE=", TPropertyKind::Integer,
            [](TQuarvelTrackBar& o, const TKeyValue& v) {
                o.TrackWidth = o.TrackHeight = std::max(1, v.Int);
            },
            [](const TQuarvelTrackBar& o) { return std::to_string(o.TrackWidth); }),
        TextField<&TQuarvelTrackBar::ThumbImageFile>("THUMBIMAGE="),
        TextField<&TQuarvelTrackBar::TrackImageFile>("TRACKIMAGE="),
        ColorField<&TQuarvelTrackBar::ThumbTransColor>("THUMBTRANSCOLOR="),
        ColorField<&TQuarvelTrackBar::TrackTransColor>("TRACKTRANSCOLOR="),
    };
    // This object's own keys come after the hint, enter/exit and variable groups, chained to the
    // base object's table.
    static const TPropertyTable table(
        staticMetaObject, &TQuarvelObj::ClassProperties(),
        {HintProperties(), EnterExitProperties(), VarProperties(), kOwn});
    return table;
}

// A track or thumb picture gives the track or thumb its size.
void TQuarvelTrackBar::Loaded() {
    if (ShownPicture(TrackPicture, TrackImageFile)) {
        TrackWidth = TrackPicture.Size().width();
        TrackHeight = TrackPicture.Size().height();
    }
    if (ShownPicture(ThumbPicture, ThumbImageFile)) {
        ThumbWidth = ThumbPicture.Size().width();
        ThumbHeight = ThumbPicture.Size().height();
    }
}

void TQuarvelTrackBar::ReleasePictures() {
    // Only the pictures are let go. The sizes taken in Loaded stay as they are.
    TrackPicture.Release();
    ThumbPicture.Release();
}

void TQuarvelTrackBar::SetMinimum(int value) {
    Minimum = value;
    // The maximum is left alone even when it now lies below the minimum. SetValue then lets the
    // minimum win.
    BoundsChanged();
}

void TQuarvelTrackBar::SetMaximum(int value) {
    Maximum = value;
    BoundsChanged();
}

// The thumb keeps its value when it still lies in the range; otherwise it
// moves to the nearest bound, and the variable follows.
void TQuarvelTrackBar::BoundsChanged() {
    const int before = Position;
    // SetValue only repaints when the position changes, so the update here makes sure new bounds
    // are drawn even when the thumb keeps its value.
    SetValue(Position);
    update();
    if (Position != before)
        PublishValue(std::to_string(Position));
}

void TQuarvelTrackBar::SetValue(int value) {
    // A script may set the bounds the wrong way round: the minimum wins.
    const int clamped = std::max(std::min(value, Maximum), Minimum);
    // This does not publish. Callers compare the position before and after and publish themselves.
    if (clamped == Position)
        return;
    Position = clamped;
    update();
}

QRect TQuarvelTrackBar::TrackRect() const {
    // The track is centred across the bar and runs its full length. For example, a horizontal bar
    // 20 high with a track 3 high puts the track at y = 8.
    if (Vertical)
        return QRect((width() - TrackWidth) / 2, 0, TrackWidth, height());
    return QRect(0, (height() - TrackHeight) / 2, width(), TrackHeight);
}

QRect TQuarvelTrackBar::ThumbRect() const {
    // The span is at least 1, so equal bounds do not divide by zero. Doubles keep Maximum -
    // Minimum from overflowing.
    const double span = std::max(1.0, double(Maximum) - double(Minimum));
    const double part = (Position - Minimum) / span;
    if (Vertical) {
        // The minimum lies at the bottom. With 0..100, a position of 25, a height of 110 and a
        // thumb 10 high, top = round(0.75 * 100) = 75.
        const int top = static_cast<int>(std::lround((1 - part) * (height() - ThumbHeight)));
        return QRect(0, top, width(), ThumbHeight);
    }
    // For example, with 0..100, a position of 25, a width of 110 and a thumb 10 wide, left =
    // round(0.25 * 100) = 25.
    return QRect(static_cast<int>(std::lround(part * (width() - ThumbWidth))), 0, ThumbWidth,
                 height());
}

void TQuarvelTrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (ShownPicture(TrackPicture, TrackImageFile)) {
        TrackPicture.Draw(painter, TrackRect(), false, kOpacityNormal,
                          PictureColor(TrackTransColor));
    } else {
        painter.fillRect(TrackRect(), FillC);
        DrawBevel(painter, TrackRect(), 1, false);
    }
    if (ShownPicture(ThumbPicture, ThumbImageFile)) {
        ThumbPicture.Draw(painter, ThumbRect(), false, kOpacityNormal,
                          PictureColor(ThumbTransColor));
    } else {
        painter.fillRect(ThumbRect(), FillC);
        DrawBevel(painter, ThumbRect(), 1, true);
    }
    // A disabled bar is washed over with translucent grey, pictures included.
    if (!Enabled)
        painter.fillRect(rect(), QColor(192, 192, 192, 128));
}

void TQuarvelTrackBar::UserChanged(bool dragging) {
    // The variable takes the new value even when the window is closing. Only the actions are
    // skipped then.
    PublishValue(std::to_string(Position));
    if (Ctx && Ctx->IsClosing())
        return;
    if (!dragging) {
        FireAction(ChangeAction, kObjTrackChange);
        return;
    }
    // A move made while the changing action is still running fires no second, nested changing
    // action.
    if (InChanging)
        return;
    InChanging = true;
    // The action runs inside this handler and may end the publication.
    const QPointer<TQuarvelTrackBar> alive(this);
    FireAction(ChangingAction, kObjTrackChanging, kRunNoPageChange, true);
    // If the action destroyed the object, the flag belongs to freed memory and must not be
    // touched.
    if (alive)
        InChanging = false;
}

void TQuarvelTrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Enabled)
        return;
    const QPoint p = event->position().toPoint();
    const QRect thumb = ThumbRect();
    // A press on the thumb starts a drag. DragOffset keeps the pointer's place inside the thumb,
    // so the thumb does not jump to the pointer.
    if (thumb.contains(p)) {
        Dragging = true;
        DragOffset = Vertical ? p.y() - thumb.top() : p.x() - thumb.left();
        ValueAtPress = Position;
        return;
    }
    const int before = Position;
    // A press beside the thumb moves one step toward the press. Upward means larger on a vertical
    // bar, since its maximum is at the top.
    if (Vertical)
        SetValue(Position + (p.y() < thumb.top() ? 1 : -1));
    else
        SetValue(Position + (p.x() < thumb.left() ? -1 : 1));
    // At a bound the step is clamped away, and no action fires.
    if (Position != before)
        UserChanged(false);
}

void TQuarvelTrackBar::mouseMoveEvent(QMouseEvent* event) {
    if (!Dragging)
        return;
    const QPoint p = event->position().toPoint();
    // This is the length the thumb's leading edge can travel, at least 1. For example, a width of
    // 110 and a thumb 10 wide give 100.
    const int free = std::max(1, Vertical ? height() - ThumbHeight : width() - ThumbWidth);
    const int along = (Vertical ? p.y() : p.x()) - DragOffset;
    // The pointer's place is scaled from travel to range. With the numbers above, 0..100, a
    // pointer at x = 60 and an offset of 5, along = 55 and steps = 55, so the position becomes 55.
    const long long steps =
        std::llround(double(along) / free * (double(Maximum) - double(Minimum)));
    const int before = Position;
    // The long long result is clamped into int first. SetValue then clamps it to the bounds.
    SetValue(static_cast<int>(
        std::clamp<long long>(Vertical ? Maximum - steps : Minimum + steps, INT32_MIN, INT32_MAX)));
    if (Position != before)
        UserChanged(true);
}

void TQuarvelTrackBar::mouseReleaseEvent(QMouseEvent*) {
    if (!Dragging)
        return;
    // Releasing any button ends the drag. A drag that ends where it began fires no change action,
    // though changing actions may have run during it.
    Dragging = false;
    if (Position != ValueAtPress)
        UserChanged(false);
}

void TQuarvelTrackBar::Init() {
    Position = std::max(std::min(InitialValue, Maximum), Minimum);
    // The variable is written even when it already held this value, so it always matches the
    // starting position.
    PublishValue(std::to_string(Position));
    update();
}

void TQuarvelTrackBar::VarChanged(const std::string&, const std::string& value) {
    long long number = 0;
    // While dragging, the variable is not allowed to pull the thumb from under the pointer. Text
    // that is not a whole number is ignored.
    if (Dragging || !ParseWholeNumber(value, number))
        return;
    // A value taken from the variable is not published back and fires no action.
    SetValue(static_cast<int>(std::clamp<long long>(number, INT32_MIN, INT32_MAX)));
}

} // namespace qv
