// TCloseSequence: how a publication ends, or hands over to another. The
// close request asks first (a mail being sent, the exit password, the
// shut-down action) and any step may refuse; an accepted close runs the
// page's exit action and tells objects and plug-ins, after which no action
// starts. "Exit" closes the window; "RunQuarvel" closes the publication and
// creates the next one inside the same window.
#pragma once

#include "shell/host/WindowServices.h"

#include <cstdint>
#include <string>

class QCloseEvent;

namespace qv {

class TActionEngine;
class TActionEval;
class TWorkForm;

class TCloseSequence : public ICloseRequests {
public:
    explicit TCloseSequence(TWorkForm& form);

    // "Exit" and "RunQuarvel".
    void RegisterCommands(TActionEngine& engine);

    void CloseWith(TCloseSource source) override;
    // The window's close event: accepted when the close request is.
    void HandleCloseEvent(QCloseEvent* event);
    // The session ends: the close that follows is no click on the close box.
    void SessionEnds() { SessionEnding = true; }

    // The close was accepted: no action of the publication starts any more.
    bool ShuttingDown() const { return Shutdown; }
    // Another publication is replacing this one in the window.
    bool Chaining() const { return ChainRunning; }

private:
    bool CloseQuery();
    void CloseAccepted();
    void ExitCommand(TActionEval& run);
    void RunQuarvel(TActionEval& run);
    std::string FindChainedFile(const std::string& file) const;
    // Replaces the publication inside the window; false when the close was refused.
    bool Chain(const std::string& hostPath, bool clearVars);

    TWorkForm& Form;
    TCloseSource CloseSource = kCloseWindows;
    bool Shutdown = false;
    bool CloseQueryRunning = false;
    bool OwnClose = false;
    bool SessionEnding = false;
    bool ChainRunning = false;
    bool ChainClosesWindows = false; // "CLOSEWINDOWS" was given
};

} // namespace qv
