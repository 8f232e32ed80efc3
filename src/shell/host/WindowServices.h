// The requests the parts of the main window make of each other. Each part
// takes, at construction, only the interfaces below that it needs (and the
// engine's own objects: variables, evaluator, store, definition), never the
// whole window; what happened is told through Qt signals of the part that
// owns the event, connected in the window's wiring (TWorkForm's constructor).
#pragma once

#include "dialogs/PasswordEntry.h"
#include "script/ActionEval.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TQuarvelObj;

// Who asked to close, as the shut-down action sees it in "ShutdownSource".
enum TCloseSource : uint8_t { kCloseWindows = 0, kCloseQuarvel = 1, kCloseButton = 2 };

// The window's own boxes, in the publication's dialog font and pictures.
class IWindowBoxes {
public:
    virtual ~IWindowBoxes() = default;
    // The query box; the 1-based number of the button chosen.
    virtual int Ask(const std::string& title, const std::string& text,
                    std::vector<std::string> buttons, const std::string& pictureName) = 0;
    // An unexpected failure shown with the publication's title and OK.
    virtual void ShowError(const std::string& text) = 0;
    // A failure the publication reports through LastError: shown with the
    // publication's error title ("L_ERRORTITLE=") and OK.
    virtual void ShowLastError(const std::string& text) = 0;
    // The password form: Yes when the text typed matches `expected`.
    virtual TPasswordResult ShowPasswordEntry(const std::string& expected) = 0;
};

// Runs the publication's actions.
class IActionRunner {
public:
    virtual ~IActionRunner() = default;
    // Runs an action of the window now, unless the window is shutting down.
    virtual void RunPublicationAction(const std::string& text, const std::string& name,
                                      uint8_t flag, uint8_t kind) = 0;
    // Queues an action to run once the current handler is done.
    virtual void PostAction(std::string_view target, TPostedAction action) = 0;
};

// The pages as the user moves through them.
class IPageNavigator {
public:
    virtual ~IPageNavigator() = default;
    virtual int CurrentPage() const = 0;
    // Shows page `index` as the current page's change would, without its actions.
    virtual void ShowPage(int index) = 0;
    virtual void ChangePage(int index, bool withActions) = 0;
    // The object named `name` (without case): on the current page, then on
    // the others in page order.
    virtual TQuarvelObj* FindObject(std::string_view name) const = 0;
};

// Where the window is in its life: parts do nothing while it loads or closes.
class IWindowState {
public:
    virtual ~IWindowState() = default;
    // Creation is under way: window and page events do nothing yet.
    virtual bool IsLoading() const = 0;
    // A publication was created in this window.
    virtual bool IsCreated() const = 0;
    // The window was shown, and its first paint has yet to show the start page.
    virtual bool FirstPaintPending() const = 0;
    // The close was accepted: no action of the publication starts any more.
    virtual bool ShuttingDown() const = 0;
};

// The publication's life inside the window, for the close sequence's chain.
class IPublicationLife {
public:
    virtual ~IPublicationLife() = default;
    // Opens the publication and builds its pages; 0 on success, else the
    // failure was shown and its code is returned, or one of these.
    virtual int Create(const std::string& publicationFile) = 0;
    // Another copy of a single-instance publication took the command line.
    static constexpr int kHandedOver = -1;
    // The start password was not given: the program ends without a message.
    static constexpr int kRefused = -2;
    // The pages, the variables unless kept, the plug-ins, the pictures and
    // the store go.
    virtual void ReleasePublication(bool clearVars) = 0;
    // The pages show and the start page runs its actions.
    virtual void FirstPaint() = 0;
};

// Asks the window to close, as the given source.
class ICloseRequests {
public:
    virtual ~ICloseRequests() = default;
    virtual void CloseWith(TCloseSource source) = 0;
};

// The publication's help file.
class IHelpOpener {
public:
    virtual ~IHelpOpener() = default;
    // Opens it at `topic`, or at its contents when `topic` is empty; false
    // when there is none to open.
    virtual bool OpenHelp(const std::string& topic) = 0;
};

// A mail being sent in the background: a close asks first whether to cancel it.
class IMailActivity {
public:
    virtual ~IMailActivity() = default;
    virtual bool MailSending() const = 0;
};

} // namespace qv
