// TWorkForm: the main window. Its life is the publication's life: creating it
// opens the store, reads the definition and builds the pages; its first paint
// shows the start page and runs the start-up action; closing it runs the
// shut-down action, which may refuse. It owns the evaluator and the parts
// that do the window's jobs: the event pump, the action and variable hosts,
// the page controller, the key preview and the close sequence.
#pragma once

#include "media/MediaCommands.h"
#include "media/qt/QtMediaHost.h"
#include "net/NetCommands.h"
#include "net/qt/QtNetHost.h"
#include "objects/QuarvelObj.h"
#include "script/ActionEval.h"
#include "script/CommandTable.h"
#include "script/Vars.h"
#include "shell/host/ModuleBackends.h"
#include "shell/host/ProgramHost.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"

#include "shell/host/ActionHost.h"
#include "shell/host/ExtensionHost.h"
#include "shell/host/FindHost.h"
#include "shell/host/ObjectHost.h"
#include "shell/host/VariableHost.h"
#include "shell/host/WindowPopUps.h"
#include "shell/host/WindowPump.h"
#include "shell/pages/PageController.h"
#include "shell/print/PrintService.h"
#include "shell/splash/SplashScreen.h"
#include "shell/window/CloseSequence.h"
#include "shell/window/DisplayWatch.h"
#include "shell/window/KeyPreview.h"
#include "shell/window/PublicationCursors.h"
#include "shell/window/WindowBoxes.h"

#include <QMainWindow>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVPageList;

// The codes of the notices every plug-in is sent through its "_qvMessage"
// (the plug-in contract names them).
enum TPluginNotice : int {
    kPluginFirstPaint = QV_MSG_STARTED,
    kPluginCloseAccepted = QV_MSG_CLOSING,
    kPluginDeactivated = QV_MSG_DEACTIVATED,
    kPluginActivated = QV_MSG_ACTIVATED,
    kPluginMovedOrSized = QV_MSG_MOVED,
    kPluginShowingPage = QV_MSG_PAGE_CHANGE, // parameter: the page index
    kPluginMinimised = QV_MSG_MINIMIZED,
    kPluginRestored = QV_MSG_RESTORED,
    kPluginDefinitionLoaded = QV_MSG_LOADED,
};

class TWorkForm : public QMainWindow,
                  public IStoreHost,
                  public IWindowState,
                  public IPublicationLife,
                  public IHelpOpener {
    Q_OBJECT

public:
    explicit TWorkForm(QWidget* parent = nullptr);
    ~TWorkForm() override;

    // Creation: opens the publication, reads its definition and builds the
    // pages. 0 on success; otherwise the failure was shown and its store code
    // is returned (100 for a damaged definition), kHandedOver or kRefused.
    int Create(const std::string& publicationFile) override;
    // Called once the store is open; false ends creation quietly (another
    // copy of a single-instance publication took the command line). A
    // callback, as the entry decides with the instance lock it holds and a
    // signal cannot answer.
    std::function<bool(const TEmbeddedStore&)> AcceptStore;

    // The window's parts.
    TSplash& SplashWindow() { return Splash; }
    TPrintService& Printing() { return PrintService; }
    TFindHost& Search() { return FindHost; }
    TObjectHost& ObjectCommands() { return ObjectHost; }
    TProgramHost& Programs() { return ProgramHost; }
    TProgramSession& ProgramTrackers() { return *ProgramSession; }
    TCloseSequence& Closer() { return CloseSequence; }
    // Sounds and videos that play.
    TPlayingMedia& PlayingMedia() { return MediaSession->Playing; }

    TVarStore& Vars() { return VarStore; }
    TActionEngine& Engine() { return ActionEngine; }
    TQVPageList& PageList() { return *Pages; }
    TEmbeddedStore& Store() { return PubStore; }
    TObjectContext& Objects() { return ObjectContext; }
    const TPublicationCursors& Cursors() const { return PubCursors; }
    int CurrentPage() const;

    // Creation is under way: window and page events do nothing yet.
    bool IsLoading() const override { return Loading; }
    // A publication was created in this window.
    bool IsCreated() const override { return Created; }
    // The window was shown, and its first paint has yet to show the start page.
    bool FirstPaintPending() const override { return FirstPaintDue; }
    // The first paint has shown the start page and run its actions.
    bool Started() const { return StartPageShown; }
    bool ShuttingDown() const override { return CloseSequence.ShuttingDown(); }

    const std::deque<int>& PageHistory() const { return PageController.History(); }
    bool SlideShowActive() const { return PageController.SlideShowActive(); }
    int SlideShowInterval() const { return PageController.SlideShowInterval(); }
    bool PaletteCustomised() const { return PageController.PaletteCustomised(); }

    // Opens the publication's help file ("HELPFILE=") at `topic`, or at its
    // contents when `topic` is empty; false when there is none to open.
    bool OpenHelp(const std::string& topic) override;
    // The window's error display.
    void ShowError(const std::string& text);
    // Hands a notice to the plug-ins, through pluginNotice.
    void Notify(int code, int param = 0);

    TQuarvelObj* FindObject(std::string_view name) const { return PageController.FindObject(name); }

    // A second start handed its command line over: "CommandLine_OnChange"
    // runs when the publication has it.
    void CommandLineChanged();

    void ChangePage(int index, bool withActions) { PageController.ChangePage(index, withActions); }
    // Runs an action of the window, unless the window is shutting down.
    void RunPublicationAction(const std::string& text, const std::string& name, uint8_t flag,
                              uint8_t kind) {
        ActionHost.RunPublicationAction(text, name, flag, kind);
    }
    void PostAction(std::string_view target, TPostedAction action) {
        ActionHost.PostAction(target, std::move(action));
    }
    void CloseWith(TCloseSource source) { CloseSequence.CloseWith(source); }

    // The first paint: the pages show, the timers start and the start page
    // is shown with its actions.
    void FirstPaint() override;
    // A chain's destruction steps: the pages, the variables unless kept,
    // the plug-ins, the pictures and the store go.
    void ReleasePublication(bool clearVars) override;

    // IStoreHost
    bool InstallFont(const std::string& winPath) override;
    void UninstallFont(const std::string& winPath) override;
    void LoadPlugin(const std::string& winPath, bool extracted) override {
        ExtensionHost.LoadPlugIn(winPath, extracted);
    }

signals:
    // A notice for the plug-ins, in the codes of their contract.
    void pluginNotice(int code, int param);
    // The window was minimised, or restored from minimised.
    void minimised();
    void restored();
    // The publication ends: its pages, variables and plug-ins are gone, its
    // pictures and store go next.
    void publicationEnding();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FailCreation(int code);
    void InstallCursors();
    void ApplicationActivated(bool active);
    // The window's timers stop: idle, update and slide show.
    void StopTimers();

    TEmbeddedStore PubStore;
    TPublicationModel Model;
    // Made first: the parts below are built over it.
    TQVPageList* Pages;
    TVariableHost VariableHost{VarStore, ObjectContext, *Pages, Model, Boxes, *this};
    TVarStore VarStore{&VariableHost};
    TCommandRegistry Registry;
    TActionEngine ActionEngine{VarStore, Registry};
    TObjectContext ObjectContext;
    std::map<std::string, int> Fonts; // installed font files and their Qt ids
    TPublicationCursors PubCursors;
    TWindowBoxes Boxes{Model, PubStore, *this};

    TCloseSequence CloseSequence{*this,  Model, PubStore, VarStore,   ActionEngine,
                                 *Pages, *this, Boxes,    ActionHost, *this};
    TPrintService PrintService{*Pages, Model, Boxes, *this};
    TWindowPopUps PopupHost{*this, *Pages, Model, PubCursors};
    TActionHost ActionHost{ActionEngine, Model, *Pages,         WindowPump,
                           *this,        Boxes, PageController, CloseSequence};
    TPageController PageController{*Pages,        Model,      PubStore,   VarStore, ActionEngine,
                                   ObjectContext, PubCursors, ActionHost, *this,    *this};
    TObjectHost ObjectHost{*Pages, PageController, PubStore, Boxes, *this};
    TFindHost FindHost{*Pages,       Model,          PubStore,   VarStore,
                       ActionEngine, PageController, ActionHost, *this};
    TKeyPreview KeyPreview{*this, Model, *Pages, *this, ActionHost, CloseSequence, *this};
    // Plug-ins and script languages; they go before the registry they add to.
    TExtensionHost ExtensionHost{ActionEngine,   PubStore, Model, *Pages,
                                 PageController, Boxes,    *this};
    // The Internet commands: the worker stops before the host it wakes goes.
    TQtNetHost NetHost{Model};
    std::shared_ptr<TNetSession> NetSession;
    // Started programs: the session closes its trackers before the host goes.
    TProgramHost ProgramHost{PubStore, VarStore, *Pages, PageController, WindowPump};
    std::shared_ptr<TProgramSession> ProgramSession;
    // Sound and video: the devices go before the back-end they play on.
    TModuleMediaBackend MediaBackend{ActionEngine};
    TQtMediaHost MediaHost{Model};
    std::shared_ptr<TMediaSession> MediaSession;
    TDisplayWatch DisplayWatch;
    // Declared after the parts it reads, so it goes before them: waits still
    // running end before the rest of the window does.
    TWindowPump WindowPump{ActionEngine, *this};
    // The splash and progress window, which waits through the pump.
    TPublicationSplashHost SplashHost{PubStore, Model, WindowPump};
    TSplash Splash{this, SplashHost};

    bool Loading = false;
    bool Created = false;
    bool FirstPaintDue = true;
    bool OpeningActivationSeen = false;
    bool StartPageShown = false;
    bool WasMinimised = false;
};

} // namespace qv
