// TCloseSequence: how a publication ends, or hands over to another. The
// close request asks first (a mail being sent, the exit password, the
// shut-down action) and any step may refuse; an accepted close runs the
// page's exit action, after which no action starts and the window's other
// parts hear of it. "Exit" closes the window; "RunQuarvel" closes the
// publication and creates the next one inside the same window.
#pragma once

#include "shell/host/WindowServices.h"

#include <QObject>
#include <cstdint>
#include <string>

class QCloseEvent;
class QWidget;

namespace qv {

class TActionEngine;
class TActionEval;
class TEmbeddedStore;
class TQVPageList;
class TVarStore;
struct TPublicationModel;

class TCloseSequence : public QObject, public ICloseRequests {
    Q_OBJECT

public:
    // `window` is what closes (and hides when a chain fails).
    TCloseSequence(QWidget& window, const TPublicationModel& model, const TEmbeddedStore& store,
                   TVarStore& vars, TActionEngine& engine, const TQVPageList& pages,
                   const IWindowState& state, IWindowBoxes& boxes, IActionRunner& actions,
                   IPublicationLife& life);

    // "Exit" and "RunQuarvel".
    void RegisterCommands(TActionEngine& engine);
    // The part that sends mail, once there is one; without it no close
    // waits for a mail.
    void SetMailActivity(const IMailActivity* mail) { Mail = mail; }

    void CloseWith(TCloseSource source) override;
    // The window's close event: accepted when the close request is.
    void HandleCloseEvent(QCloseEvent* event);
    // The session ends: the close that follows is no click on the close box.
    void SessionEnds() { SessionEnding = true; }

    // The close was accepted: no action of the publication starts any more.
    bool ShuttingDown() const { return Shutdown; }
    // Another publication is replacing this one in the window.
    bool Chaining() const { return ChainRunning; }

signals:
    // A close was accepted; the current page's exit action runs next.
    void closing();
    // The floating windows close: the window closes, a chain that asked
    // for it runs, or a chain failed to create its publication.
    void floatingWindowsClosing();
    // The page's exit action ran and nothing of the publication runs any
    // more: the window's other parts stop.
    void closeAccepted();

private:
    bool CloseQuery();
    void CloseAccepted();
    void ExitCommand(TActionEval& run);
    void RunQuarvel(TActionEval& run);
    std::string FindChainedFile(const std::string& file) const;
    // Replaces the publication inside the window; false when the close was refused.
    bool Chain(const std::string& hostPath, bool clearVars);

    QWidget& Window;
    const TPublicationModel& Model;
    const TEmbeddedStore& Store;
    TVarStore& Vars;
    TActionEngine& Engine;
    const TQVPageList& Pages;
    const IWindowState& State;
    IWindowBoxes& Boxes;
    IActionRunner& Actions;
    IPublicationLife& Life;
    const IMailActivity* Mail = nullptr;
    TCloseSource CloseSource = kCloseWindows;
    bool Shutdown = false;
    bool CloseQueryRunning = false;
    bool OwnClose = false;
    bool SessionEnding = false;
    bool ChainRunning = false;
    bool ChainClosesWindows = false; // "CLOSEWINDOWS" was given
};

} // namespace qv
