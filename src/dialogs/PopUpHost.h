// What the popups (balloons, notes, popup pictures and list menus) need of
// the main window they open over.
#pragma once

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

class QWidget;

namespace qv {

class IPopUpHost {
public:
    virtual ~IPopUpHost() = default;

    // The window the popups belong to.
    virtual QWidget* Owner() = 0;
    // The page area, in screen coordinates: popups are placed relative to it.
    virtual QRect PageArea() = 0;
    // The publication's dialog font (its own default when it names none).
    virtual QFont DialogFont() = 0;
    // A screen saver that ends when the mouse moves: so does a popup.
    virtual bool MouseExit() = 0;
    // The pointer shown while a popup is open.
    virtual QCursor AppCursor() = 0;
    // The return after a quiet spell is held while a popup is open.
    virtual void SetIdleHandling(bool enabled) = 0;
    // Plays the page transition `effect` at speed `speed` over all of
    // `host`, from `before` to `after` (placed at its top-left corner);
    // `region` clips "Transparent" (empty: none). False when it drew
    // nothing (no such effect, cut short): the caller draws plainly.
    virtual bool PlayEffect(QWidget* host, const QImage& before, const QImage& after,
                            const QString& effect, const QString& speed, const QRegion& region) = 0;
};

} // namespace qv
