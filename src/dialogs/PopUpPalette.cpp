/*
 * Implements the base popup: where it goes on the screens, the wait loop that holds the caller
 * until it is answered, and the filtering of input meant for other windows meanwhile. ShowPopup
 * places the window, calls AboutToShow, shows it, installs the application-wide filter, calls
 * PopupShown, then waits on the current pump until a result is set, the window is hidden or
 * destroyed, or the application closes down. Every answer goes through SetModalResult, where only
 * the first result of a run counts; the display timer, the application-state signal, the filter
 * and the key and mouse handlers all feed it. The destructor undoes the filter, the cursor and the
 * opened signal when the popup dies during a run.
 */
#include "dialogs/PopUpPalette.h"

#include "dialogs/QueryForm.h"
#include "script/qt/PlainEventPump.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <climits>

namespace qv {

int DrawPopupText(QPainter& painter, const QRect& area, Qt::Alignment alignment,
                  const QString& text) {
    // The text is measured with the same flags it is drawn with, so the height returned matches
    // what drawText lays out.
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs | int(alignment);
    painter.setPen(Qt::black);
    const int height = painter.boundingRect(area, flags, text).height();
    // Text that fits is centred vertically; text taller than the area is drawn from the top so
    // that its first lines stay in view.
    painter.drawText(area, flags | (height < area.height() ? Qt::AlignVCenter : Qt::AlignTop),
                     text);
    return height;
}

TPopUpPalette::TPopUpPalette(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    // With no activation and no focus, the main window keeps its keys; they reach the popup only
    // as copies sent by FilterForeign.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Every popup paints all of itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    FDisplayTimer.setSingleShot(true);
    // The timeout goes through SetModalResult, so a timer that fires after the popup was answered
    // or closed changes nothing.
    connect(&FDisplayTimer, &QTimer::timeout, this, [this] { SetModalResult(kDismissed); });
}

TPopUpPalette::~TPopUpPalette() {
    // Gone while it showed (its window went): what it held goes back.
    if (Running) {
        // In this case ShowPopup sees its QPointer go null and returns at once without its own
        // teardown, so that teardown happens here.
        qApp->removeEventFilter(this);
        if (Cursor)
            QGuiApplication::restoreOverrideCursor();
        emit closed();
    }
}

// QRect's right() and bottom() are one less than the edge, hence the +1. Example: bounds (900,700)
// 200x100 in a 1024x768 area at (0,0): x becomes max(0,1024-200)=824 and y becomes 768-100=668.
QPoint TPopUpPalette::KeptInside(const QRect& bounds, const QRect& workArea) {
    int x = std::max(bounds.x(), workArea.left());
    int y = std::max(bounds.y(), workArea.top());
    if (x + bounds.width() > workArea.right() + 1)
        x = std::max(workArea.left(), workArea.right() + 1 - bounds.width());
    if (y + bounds.height() > workArea.bottom() + 1)
        y = std::max(workArea.top(), workArea.bottom() + 1 - bounds.height());
    return {x, y};
}

namespace {

// Squared distance from the point to each screen's rectangle, 0 when the point lies inside; long
// long keeps the squares from overflowing. A strict comparison lets the first screen win ties.
// Example: (2000,100) with screens spanning x 0–1919 and 1920–3839 picks the second at distance 0.
QScreen* NearestScreen(const QPoint& point) {
    QScreen* nearest = QGuiApplication::primaryScreen();
    long long best = LLONG_MAX;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const long long dx = std::max({g.left() - point.x(), 0, point.x() - g.right()});
        const long long dy = std::max({g.top() - point.y(), 0, point.y() - g.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

} // namespace

QRect TPopUpPalette::WorkAreaAt(const QPoint& point) {
    QScreen* screen = NearestScreen(point);
    // The 640x480 rectangle is used only when no screen can be found at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

QRect TPopUpPalette::ScreenAt(const QPoint& point) {
    QScreen* screen = NearestScreen(point);
    return screen ? screen->geometry() : QRect(0, 0, 640, 480);
}

QImage TPopUpPalette::ScreenBehind(QWidget* owner, const QRect& area) {
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no real screen to read, so they go straight to the
    // window's own drawing.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        if (QScreen* screen = QGuiApplication::screenAt(area.center())) {
            const QRect g = screen->geometry();
            // grabWindow(0, ...) takes coordinates relative to the screen, hence the subtraction
            // of the screen's origin.
            const QPixmap shot = screen->grabWindow(0, area.x() - g.x(), area.y() - g.y(),
                                                    area.width(), area.height());
            if (!shot.isNull())
                return shot.toImage().convertToFormat(QImage::Format_RGB32);
        }
    }
    // Nothing to read the screen from: the window's own drawing stands in.
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (owner && owner->isVisible()) {
        QWidget* window = owner->window();
        // Example: area (100,100) 50x50 and the window at global (120,90): inWindow is (-20,10),
        // shown is (0,10) 30x40, and the grab lands at (20,0) in the image.
        const QRect inWindow = QRect(window->mapFromGlobal(area.topLeft()), area.size());
        const QRect shown = inWindow.intersected(window->rect());
        if (!shown.isEmpty()) {
            QPainter painter(&image);
            painter.drawPixmap(shown.topLeft() - inWindow.topLeft(), window->grab(shown));
        }
    }
    return image;
}

int TPopUpPalette::ShowPopup(int x, int y) {
    // A second call during a run dismisses the running popup; the outer call then returns
    // kDismissed as well.
    if (Running) {
        SetModalResult(kDismissed);
        return kDismissed;
    }
    // Nobody could answer a popup without a screen.
    if (!BoxesCanShow())
        return kDismissed;
    // The popup is placed before AboutToShow, so a popup that copies what lies behind it sees its
    // final geometry.
    move(KeptInside(QRect(QPoint(x, y), size()), WorkAreaAt(QPoint(x, y))));
    AboutToShow();
    Result = kNoResult;
    FirstMouse.reset();
    // A page object that holds the mouse (a drag) lets go; the popup takes it.
    QWidget* grabber = QWidget::mouseGrabber();
    if (grabber)
        grabber->releaseMouse();

    Running = true;
    show();
    qApp->installEventFilter(this);
    emit opened();
    if (Cursor)
        QGuiApplication::setOverrideCursor(*Cursor);
    // The connection is kept so that it can be dropped after the loop; the application leaving the
    // active state dismisses.
    const QMetaObject::Connection state = connect(qApp, &QGuiApplication::applicationStateChanged,
                                                  this, &TPopUpPalette::ApplicationStateChanged);
    // PopupShown or the loop may delete the popup; the guard stops any member access afterwards.
    const QPointer<TPopUpPalette> alive(this);
    PopupShown();
    if (!alive)
        return kDismissed;
    // The timer starts after PopupShown, so the display time counts from when the popup is up and
    // ready.
    if (DisplayTime > 0)
        FDisplayTimer.start(DisplayTime);
    if (grabber)
        grabMouse();

    // Hiding the popup from elsewhere or closing down the application ends the loop without a
    // result, which becomes kDismissed below.
    auto done = [&alive] {
        return !alive || alive->Result != kNoResult || !alive->isVisible() ||
               QCoreApplication::closingDown();
    };
    // Waiting() is true only between here and the end of the loop.
    InLoop = true;
    CurrentPump().WaitUntil(done, false);
    if (!alive)
        return kDismissed;

    InLoop = false;
    if (grabber)
        releaseMouse();
    FDisplayTimer.stop();
    disconnect(state);
    qApp->removeEventFilter(this);
    if (Cursor)
        QGuiApplication::restoreOverrideCursor();
    emit closed();
    Running = false;
    hide();
    // A loop ended by hiding or shutdown counts as dismissed, so the caller always gets kChosen or
    // kDismissed from a completed run.
    if (Result == kNoResult)
        Result = kDismissed;
    return Result;
}

void TPopUpPalette::SetModalResult(int result) {
    // Ignored outside a run and after the first answer, so a later key or timeout cannot overwrite
    // the result.
    if (Running && Result == kNoResult)
        Result = result;
}

void TPopUpPalette::ApplicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive)
        SetModalResult(kDismissed);
}

bool TPopUpPalette::eventFilter(QObject* watched, QEvent* event) {
    // Only widget events during a run are examined; events for the popup itself or any of its
    // children pass untouched.
    if (!Running || !watched->isWidgetType())
        return false;
    // The popup's own windows handle their events themselves.
    if (static_cast<QWidget*>(watched)->window() == this)
        return false;
    return FilterForeign(event);
}

// Input meant for the other windows while the popup shows.
bool TPopUpPalette::FilterForeign(QEvent* event) {
    // Returning true swallows the event, so the other window never sees it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // Middle and extra buttons pass through to their window; left or right presses and double
        // clicks elsewhere dismiss.
        if (button != Qt::LeftButton && button != Qt::RightButton)
            return false;
        SetModalResult(kDismissed);
        return true;
    }
    case QEvent::NonClientAreaMouseButtonPress:
        // A press on another window's frame or title bar dismisses as well.
        SetModalResult(kDismissed);
        return true;
    case QEvent::MouseMove: {
        // Moves over other windows are always swallowed. With MouseExit the first move records the
        // position and a later one more than 1 pixel away on either axis dismisses: from
        // (500,300), (501,301) stays and (502,300) dismisses.
        if (MouseExit) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (!FirstMouse)
                FirstMouse = at;
            else if (std::abs(at.x() - FirstMouse->x()) > 1 ||
                     std::abs(at.y() - FirstMouse->y()) > 1)
                SetModalResult(kDismissed);
        }
        return true;
    }
    case QEvent::ShortcutOverride:
        // Taken here, so that no shortcut of the window fires.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || MouseExit) {
            SetModalResult(kDismissed);
            return true;
        }
        // Other keys are resent to the popup as a fresh event, so keyPressEvent (or a subclass's
        // override) handles them, while the original is swallowed.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                       key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(this, &copy);
        return true;
    }
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

void TPopUpPalette::keyPressEvent(QKeyEvent* event) {
    SetModalResult(MouseExit || event->key() == Qt::Key_Escape ? kDismissed : kChosen);
}

void TPopUpPalette::mousePressEvent(QMouseEvent* event) {
    // A press outside the rectangle arrives here only while the popup holds the mouse grab.
    SetModalResult(rect().contains(event->position().toPoint()) ? kChosen : kDismissed);
}

} // namespace qv
