// Shows a page transition: the frames of a named effect, one after the
// other, on an overlay over the changing area, timed on a steady clock. The
// window keeps painting and can be closed meanwhile; a close ends the effect.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace qv {

// Run effect `Name` at `Speed` over `Area` of `Host`, from `Old` to `New`.
struct TTransitionRequest {
    QWidget* Host = nullptr;
    // In the host's coordinates.
    QRect Area;
    // What the area shows now; when missing the host is painted off-screen.
    QImage Old;
    // What it is to show, placed at the area's top-left corner.
    QImage New;
    // Target page index minus current page index; 0 for objects and popups.
    int Direction = 0;
    QString Speed;
    QString Name;
    // Only "Transparent" uses it, in area coordinates; empty: none.
    QRegion Region;
};

// Effects that plug-ins add, asked for names that the built-in table does
// not know.
class IPluginEffects {
public:
    virtual ~IPluginEffects() = default;
    // True when one of them drew the change.
    virtual bool PlayEffect(const TTransitionRequest& request) = 0;
};
// Null: no plug-in effects.
void SetPluginEffects(IPluginEffects* effects);

class TTransitionOverlay;

// Lets events happen for `milliseconds` while an effect runs; false when the
// wait was cut short (the window closes, the publication is aborted), the
// overlay went or another change came (`superseded`).
bool PauseTransition(int milliseconds, const QPointer<TTransitionOverlay>& overlay,
                     const bool& superseded);

// True when the effect ran and the area ends showing the new picture. False
// when there was nothing to animate (no effect, an unknown one, an area too
// small) or the effect was cut short: the caller shows the new picture
// plainly.
bool RenderTransition(const TTransitionRequest& request);

// The widget that shows the frames over the area while an effect runs.
class TTransitionOverlay : public QWidget {
    Q_OBJECT

public:
    explicit TTransitionOverlay(QWidget* parent);

    QImage Frame;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicks on a changing page reach nothing.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace qv
