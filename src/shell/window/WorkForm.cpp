#include "shell/window/WorkForm.h"

#include "dialogs/DialogRequest.h"
#include "platform/qt/AnsiText.h"

#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "common/TextUtils.h"
#include "dialogs/DialogCommands.h"
#include "dialogs/QueryForm.h"
#include "imaging/PictureCache.h"
#include "objects/ObjectFactory.h"
#include "platform/qt/HelpViewer.h"
#include "shell/app/RunMode.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "system/FileOps.h"
#include "system/PathMap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <exception>

namespace qv {

namespace {

const QEvent::Type kFirstPaintEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

TWorkForm::TWorkForm(QWidget* parent) : QMainWindow(parent), Pages(new TQVPageList(this)) {
    setCentralWidget(Pages);
    setFocusPolicy(Qt::StrongFocus);
    QFont font("Arial");
    font.setPointSize(9);
    setFont(font);
    PageController.AttachPageList();
    RegisterBuiltInHandlers(ActionEngine);
    PageController.RegisterCommands(ActionEngine);
    CloseSequence.RegisterCommands(ActionEngine);
    PrintService.RegisterCommands(ActionEngine);
    RegisterDialogCommands(ActionEngine, *this, Model, PubStore);
    FindHost.RegisterCommands(ActionEngine);
    ObjectHost.RegisterCommands(ActionEngine);
    PopupHost.RegisterCommands(ActionEngine);
    ActionEngine.SetHandler(kCmdHelpTopic, [this](TActionEval& run) { OpenHelp(run.Param(1)); });
    NetSession = RegisterNetCommands(ActionEngine, NetHost);
    ProgramSession = RegisterProgramCommands(ActionEngine, ProgramHost);
    MediaHost.SetVideoArea(Pages);
    MediaSession = RegisterMediaCommands(ActionEngine, MediaHost, MediaBackend);
    ActionEngine.SetHost(&ActionHost);
    PubStore.SetHost(this);
    SetEventPump(&WindowPump);

    // The window's wiring: what one part tells, the others hear of here.
    // A change of the display settings stops whatever plays: videos were
    // placed for the old screen.
    connect(&DisplayWatch, &TDisplayWatch::displayChanged, this,
            [this] { MediaSession->Playing.StopAllMedia(); });
    connect(this, &TWorkForm::pluginNotice, this,
            [this](int code, int param) { ExtensionHost.SendMessage(code, param); });
    connect(&PageController, &TPageController::pageShowing, this,
            [this](int index) { Notify(kPluginShowingPage, index); });
    // Entering a page counts as activity: the return action waits again.
    connect(&PageController, &TPageController::pageEntered, this,
            [this] { ActionHost.RestartInactivityTimer(); });
    // The return after a quiet spell is held while a popup is open.
    connect(&PopupHost, &TWindowPopUps::openPopUpsChanged, this,
            [this](int open) { ActionHost.SetReturnEnabled(open == 0); });
    connect(this, &TWorkForm::minimised, this, [this] { Notify(kPluginMinimised); });
    connect(this, &TWorkForm::restored, this, [this] { Notify(kPluginRestored); });
    connect(&CloseSequence, &TCloseSequence::closing, this,
            [this] { PageController.StopSlideShow(nullptr); });
    // Once nothing of the publication runs, the objects, the plug-ins and the
    // window's other parts stop, in this order.
    connect(&CloseSequence, &TCloseSequence::closeAccepted, this, [this] {
        for (int i = 0; i < Pages->PageCount(); ++i)
            PageController.SendToPage(i, kOmHosted, false);
        Notify(kPluginCloseAccepted);
        StopTimers();
        FindHost.CloseFindWindow();
        MediaSession->Playing.StopAllMedia();
        KeyPreview.Release();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this] { CloseSequence.SessionEnds(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                ApplicationActivated(state == Qt::ApplicationActive);
            });
    ObjectContext.Vars = &VarStore;
    ObjectContext.Engine = &ActionEngine;
    ObjectContext.Window = &ObjectHost;
    // Long work of the objects shows in the progress window, which closes
    // again at its end unless it was open before.
    connect(&ObjectHost, &TObjectHost::progressed, this,
            [this, opened = false](int done, int total) mutable {
                if (done == 0) {
                    opened = !Splash.IsOpen();
                    Splash.ShowSplash(false);
                    Splash.SetMaximum(total);
                }
                Splash.SetPosition(done);
                if (done >= total && opened)
                    Splash.CloseSplash();
            });
}

TWorkForm::~TWorkForm() {
    KeyPreview.Uninstall();
    StopTimers();
    // Started programs go on by themselves; their trackers close silently.
    ProgramSession->CloseAll();
    // Destruction: pages, variables and the store with what was extracted.
    PageController.DetachPageList();
    Pages->ClearPages();
    VarStore.ClearAll();
    ExtensionHost.UnloadAll();
    emit publicationEnding();
    PictureCache().ClearPictureCache();
    PictureCache().SetSource(nullptr);
    PubStore.CloseStore(true);
}

// ---------------------------------------------------------------------------
// Creation

void TWorkForm::FailCreation(int code) {
    Splash.CloseSplash();
    const std::string title = Model.Settings.Title.empty()
                                  ? Utf8ToCp1252(QApplication::applicationName().toStdString())
                                  : Model.Settings.Title;
    ShowQueryForm(nullptr,
                  {title, "Unable to access resource data.\r\r" + ErrorText(code), {"OK"}, {}});
}

int TWorkForm::Create(const std::string& publicationFile) {
    Loading = true;
    FirstPaintDue = true;
    StartPageShown = false;
    PageController.Reset();
    Model = TPublicationModel{};
    // Programs the previous publication started go on without its trackers.
    ProgramSession->CloseAll();
    // A chained publication starts from the built-in commands alone.
    Registry.Clear();
    RegisterBuiltInCommands(Registry);
    ActionEngine.Reset();
    VarStore.Facts().PubFile = publicationFile;
    VarStore.Facts().CommandLine = ProcessEntry().CommandLine;

    // Page 0, the master page, exists before the definition is read.
    Pages->InsertPage({}, 0);

    const bool chaining = CloseSequence.Chaining();
    TEmbeddedStore::TOpenOptions open;
    open.Chaining = chaining;
    int code = publicationFile.empty() ? 100 : PubStore.OpenStore(publicationFile, open);
    if (code == 8)
        code = 0; // the records that could not be held in memory are read from the file
    if (code == 0 && !chaining && AcceptStore && !AcceptStore(PubStore)) {
        Loading = false;
        return kHandedOver;
    }
    if (code == 0 && !chaining && !PubStore.Header().SplashPicture.empty())
        Splash.ShowSplash(true);
    if (code == 0) {
        TDefinitionOptions options;
        options.Progress = [this](int percent) { Splash.SetPosition(percent); };
        options.RunMode = ProcessEntry().RunMode.Mode;
        options.PubType = PubStore.Header().PubType;
        if (!LoadDefinition(PubStore, options, Model)) {
            code = 100;
        } else if (const std::string error = CheckObjectNames(Model); !error.empty()) {
            // A name commands could not find aborts loading like a damaged line.
            ShowError(error);
            code = 100;
        }
    }
    if (code != 0) {
        FailCreation(code);
        Loading = false;
        return code;
    }

    const TPublicationSettings& s = Model.Settings;
    PubStore.SetExtractOptions(s.ExtractOp, s.ExtractDir);
    InstallCursors();
    PubStore.InstallFonts();
    PictureCache().SetSource(&PubStore);
    PictureCache().SetPictureCacheSize(s.CacheSize);
    ActionEngine.SetStore(&PubStore);
    ActionEngine.SetSubroutines(s.SubroutineAction);
    ActionEngine.EscapeEndsPublication = s.AllowEsc || ProcessEntry().RunMode.Mode != kRunNormal;
    VarStore.ShowErrors = s.ShowErrors;
    VarStore.Facts().Author = s.Author;
    VarStore.Facts().Version = s.PubVersion;
    VarStore.Facts().PubType = PubStore.Header().PubType;
    setWindowTitle(FromAnsi(s.Title));

    if (s.LinkColor)
        ObjectContext.LinkColor = ColorFromRef(*s.LinkColor);
    ObjectContext.CopyCaption = Model.LanguageText(kTextCopy);
    ObjectContext.SelectAllCaption = Model.LanguageText(kTextSelectAll);
    PageController.BuildPages();
    Pages->setFixedSize(std::max(1, s.ScreenWidth), std::max(1, s.ScreenHeight));
    adjustSize();

    if (!s.StartPassword.empty() &&
        Boxes.ShowPasswordEntry(s.StartPassword) != TPasswordResult::Yes) {
        Loading = false;
        return kRefused;
    }

    ActionEngine.FunctionFolder =
        PubStore.Header().IsPreview() ? PubStore.Header().FunctionFolder : std::string();
    PubStore.ExtractPlugins();
    // Sent once the plug-ins are there to hear it.
    Notify(kPluginDefinitionLoaded);
    ObjectContext.Chained = chaining;
    ObjectContext.KeyboardNavigation = s.ShowMarquee;
    // Objects are told to initialise: pages 1 to last, then the master page.
    for (int i = 1; i < Pages->PageCount(); ++i)
        PageController.SendToPage(i, kOmInit, false);
    PageController.SendToPage(0, kOmInit, false);

    Loading = false;
    const int start = PageController.ChooseStartPage();
    Pages->SetPageIndex(start);
    PageController.PlaceMasterPage(start);
    // The pages stay hidden until the first paint; a chained publication
    // replaces the old one in place.
    if (!chaining)
        Pages->hide();
    KeyPreview.Install();
    Created = true;
    return 0;
}

void TWorkForm::InstallCursors() {
    PubCursors = LoadPublicationCursors(PubStore, Model.Settings);
    // Objects take theirs when they are initialised.
    ObjectContext.HotspotCursor = PubCursors.Hotspot;
    ObjectContext.DragCursor = PubCursors.Drag;
}

void TWorkForm::ReleasePublication(bool clearVars) {
    PageController.DetachPageList();
    Pages->ClearPages();
    if (clearVars)
        VarStore.ClearAll();
    ExtensionHost.UnloadAll();
    emit publicationEnding();
    // The next publication may use the same names for other pictures.
    PictureCache().ClearPictureCache();
    PubStore.CloseStore(true);
    PageController.AttachPageList();
}

void TWorkForm::Notify(int code, int param) {
    emit pluginNotice(code, param);
}

int TWorkForm::CurrentPage() const {
    return Pages->PageIndex();
}

void TWorkForm::CommandLineChanged() {
    // The subroutine section is read by the evaluator, so the label exists
    // exactly when GoSub would find it.
    if (ActionEngine.SubroutineExists("CommandLine_OnChange"))
        ActionHost.PostAction({}, {"CommandLine_OnChange", kEventSubroutine, 0});
}

// Fonts carried by the publication are the application's for the run only.
bool TWorkForm::InstallFont(const std::string& winPath) {
    const int id =
        QFontDatabase::addApplicationFont(QString::fromStdString(MapToHostPath(winPath)));
    if (id < 0)
        return false;
    Fonts[winPath] = id;
    return true;
}

void TWorkForm::UninstallFont(const std::string& winPath) {
    auto it = Fonts.find(winPath);
    if (it == Fonts.end())
        return;
    QFontDatabase::removeApplicationFont(it->second);
    Fonts.erase(it);
}

// ---------------------------------------------------------------------------
// Show, first paint and activation

void TWorkForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (Created)
        Splash.CloseSplash();
    if (Created && Model.Settings.MouseExit)
        KeyPreview.HidePointer();
    if (Created && FirstPaintDue)
        QCoreApplication::postEvent(this, new QEvent(kFirstPaintEvent));
}

bool TWorkForm::event(QEvent* event) {
    if (event->type() != kFirstPaintEvent)
        return QMainWindow::event(event);
    // An error inside a handler is shown, and the publication goes on.
    try {
        FirstPaint();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    return true;
}

void TWorkForm::FirstPaint() {
    if (!FirstPaintDue || ShuttingDown())
        return;
    FirstPaintDue = false;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        OpeningActivationSeen = true;
    if (!CloseSequence.Chaining()) {
        // The start page's pictures decode on worker threads while the
        // window waits.
        PageController.PrefetchPictures(Pages->PageIndex());
        WindowPump.ProcessPending();
        WindowPump.ProcessEventsFor(150, false);
        if (ShuttingDown())
            return;
    }
    Pages->show();
    KeyPreview.BlockKeys();
    ActionEngine.SeedRandomFromClock();
    Notify(kPluginFirstPaint);
    if (Model.Settings.UseUpdateTimer)
        VariableHost.StartUpdateTimer();
    ActionHost.StartIdleTimer();
    // The start page became current while nothing was shown, so it was never
    // entered: its objects hear of it now, as every later page's do.
    PageController.SendToPage(Pages->PageIndex(), kOmPageEnter);
    PageController.ShowPage(Pages->PageIndex());
    StartPageShown = true;
}

void TWorkForm::StopTimers() {
    ActionHost.StopIdleTimer();
    VariableHost.StopUpdateTimer();
    PageController.StopSlideShowTimer();
}

// The application gained or lost the focus: plug-ins hear of it, and the
// publication's action runs once the current handler is done.
void TWorkForm::ApplicationActivated(bool active) {
    if (!Created)
        return;
    // The activation that comes with the window opening is no switch back
    // to the publication; on some platforms it arrives after the first paint.
    if (active && !OpeningActivationSeen) {
        OpeningActivationSeen = true;
        return;
    }
    if (FirstPaintDue)
        return;
    Notify(active ? kPluginActivated : kPluginDeactivated);
    ActionHost.PostActivateAction(active);
}

// ---------------------------------------------------------------------------
// Close, minimise, restore, move and size

void TWorkForm::closeEvent(QCloseEvent* event) {
    CloseSequence.HandleCloseEvent(event);
}

void TWorkForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Created || Loading)
        return;
    const bool nowMinimised = isMinimized();
    if (nowMinimised && !WasMinimised)
        emit minimised();
    else if (!nowMinimised && WasMinimised)
        emit restored();
    WasMinimised = nowMinimised;
    VariableHost.NotifyWindowValues({"[WINDOWSTATE]"});
}

void TWorkForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!Created || Loading || !isVisible())
        return;
    VariableHost.NotifyWindowValues({"[WINDOWLEFT]", "[WINDOWTOP]"});
    Notify(kPluginMovedOrSized);
}

void TWorkForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!Created || Loading)
        return;
    VariableHost.NotifyWindowValues(
        {"[WINDOWWIDTH]", "[WINDOWHEIGHT]", "[CLIENTWIDTH]", "[CLIENTHEIGHT]", "[WINDOWSTATE]"});
    Notify(kPluginMovedOrSized);
}

// ---------------------------------------------------------------------------
// The window's dialogs

void TWorkForm::ShowError(const std::string& text) {
    Boxes.ShowError(text);
}

bool TWorkForm::OpenHelp(const std::string& topic) {
    const std::string& file = Model.Settings.HelpFile;
    if (file.empty())
        return false;
    std::string hostPath;
    if (file.find('[') != std::string::npos) {
        // A help file named through variables is a path as it stands.
        hostPath = MapToHostPath(VarStore.SubstituteVariables(file));
    } else {
        const TResolveResult where = PubStore.ResolveFilePath(file);
        if (where.Path.empty() || (where.Result != 1 && where.Result != 2))
            return false;
        hostPath = MapToHostPath(where.Path);
    }
    return OpenHelpFile(hostPath, topic);
}

} // namespace qv
