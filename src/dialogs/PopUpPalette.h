// TPopUpPalette: the base of the popups. A frameless window that stays on
// top of the main window and never takes the focus from it. Showing it runs
// an event loop of its own until it is chosen or dismissed, so the command
// that shows it returns once it has gone. Meanwhile an application-wide
// event filter sees the input meant for the other windows: a click or
// Escape elsewhere dismisses, Enter chooses, other keys reach the popup.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <optional>

class QPainter;

namespace qv {

// Draws a popup's text into `area` with the painter's font, word-wrapped,
// tabs expanded and "&" as it is, centred vertically when it is shorter than
// the area; answers the height the text takes.
int DrawPopupText(QPainter& painter, const QRect& area, Qt::Alignment alignment,
                  const QString& text);

class TPopUpPalette : public QWidget {
    Q_OBJECT

public:
    enum TModalResult : int { kNoResult = 0, kChosen = 1, kDismissed = 2 };

    explicit TPopUpPalette(QWidget* owner);
    ~TPopUpPalette() override;

    // Milliseconds until the popup dismisses itself; 0: until dismissed.
    int DisplayTime = 0;
    // Every key and any move of the mouse dismiss (a screen saver).
    bool MouseExit = false;
    // The pointer while the popup shows; none: left as it is.
    std::optional<QCursor> Cursor;
    // Shows the popup with its top-left corner at (x, y) on the screen, kept
    // inside the work area, and returns once it is chosen (kChosen) or
    // dismissed (kDismissed). Asked while it shows, it is dismissed instead.
    int ShowPopup(int x, int y);
    // Ends the popup's loop with this result.
    void SetModalResult(int result);
    int ModalResult() const { return Result; }
    // Shown and ready: its loop waits for the user.
    bool Waiting() const { return InLoop; }

    // Where a popup of `bounds` goes to stay inside `workArea`: at least at
    // its left and top, and moved back when it passes its right or bottom
    // (never past its left or top).
    static QPoint KeptInside(const QRect& bounds, const QRect& workArea);
    // The work area of the screen nearest to `point`.
    static QRect WorkAreaAt(const QPoint& point);
    // The whole of the screen nearest to `point`.
    static QRect ScreenAt(const QPoint& point);
    // What the screen shows in `area` (screen coordinates). Where the screen
    // cannot be read, what `owner` draws there, over black.
    static QImage ScreenBehind(QWidget* owner, const QRect& area);

signals:
    // The popup showed and waits for the user; the main window holds its
    // idle handling until it has closed.
    void opened();
    // The popup has gone from the screen, answered or not.
    void closed();

protected:
    // Placed, not yet shown: a popup that shows what lies behind it copies
    // that now.
    virtual void AboutToShow() {}
    // Shown, before the loop starts.
    virtual void PopupShown() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Any key the popup is given chooses it (with the mouse-exit flag every
    // key dismisses), and so does a click on it; a press outside it while
    // it holds the mouse dismisses.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool FilterForeign(QEvent* event);
    void ApplicationStateChanged(Qt::ApplicationState state);

    QTimer FDisplayTimer;
    int Result = kNoResult;
    bool Running = false;
    bool InLoop = false;
    // The mouse-exit flag's first position, once recorded.
    std::optional<QPoint> FirstMouse;
};

} // namespace qv
