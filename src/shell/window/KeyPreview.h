// TKeyPreview: sees the application's input before the window's controls
// do. Escape closes, the page keys and F1 act for the publication, other keys
// may be an object's shortcut; input restarts the idle timer, the wheel gives
// the focus to the control under the pointer, and a screen saver with mouse
// exit ends at input. It also keeps task switching and Print Screen from the
// desktop while the publication asks it to.
#pragma once

#include "platform/qt/KeyGrab.h"

#include <QObject>
#include <QRect>
#include <cstdint>
#include <optional>

class QKeyEvent;
class QWidget;

namespace qv {

class IActionHost;
class ICloseRequests;
class IHelpOpener;
class IWindowState;
class TQVPageList;
struct TPublicationModel;

class TKeyPreview : public QObject {
    Q_OBJECT

public:
    // `window`: the keys typed into it are the publication's.
    TKeyPreview(QWidget& window, const TPublicationModel& model, const TQVPageList& pages,
                const IWindowState& state, IActionHost& actions, ICloseRequests& closer,
                IHelpOpener& help);
    ~TKeyPreview() override;

    // Starts and stops watching the application's input.
    void Install();
    void Uninstall();

    // "NOCTRLALTDEL=" (and every shown screen saver) and "NOPRINTSCRN=".
    void BlockKeys();
    // Task switching and Print Screen are being kept from the desktop.
    bool HoldingKeys() const { return KeyGrab.Holding(); }
    // A screen saver with mouse exit hides the pointer while it shows.
    void HidePointer();
    // The close: the keys go back to the desktop and the pointer shows again.
    void Release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SaverInputEnds(QObject* watched, QEvent* event);
    bool HandleKey(QKeyEvent* key);
    bool OfferShortcut(QKeyEvent* key);

    QWidget& Window;
    const TPublicationModel& Model;
    const TQVPageList& Pages;
    const IWindowState& State;
    IActionHost& Actions;
    ICloseRequests& Closer;
    IHelpOpener& Help;
    TKeyGrab KeyGrab;
    // A screen saver with mouse exit: the pointer is hidden, and input ends it.
    bool PointerHidden = false;
    std::optional<QRect> SaverMouseRect;
    // The task manager switch as it was before the publication set it.
    std::optional<uint32_t> SavedTaskMgrSwitch;
};

} // namespace qv
