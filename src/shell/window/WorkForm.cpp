#include "shell/window/WorkForm.h"

#include "imaging/PictureCache.h"

#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "common/TextUtils.h"
#include "dialogs/QueryForm.h"
#include "imaging/qt/PagePicture.h"
#include "objects/ObjectFactory.h"
#include "platform/qt/HelpViewer.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/RunMode.h"
#include "system/PathMap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMoveEvent>
#include <QResizeEvent>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace qv {

namespace {

const QEvent::Type kFirstPaintEvent = QEvent::Type(QEvent::registerEventType());

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

const char* CloseSourceName(TCloseSource source) {
    switch (source) {
    case kCloseQuarvel:
        return "Quarvel";
    case kCloseButton:
        return "CloseButton";
    default:
        return "Windows";
    }
}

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
    RegisterCloseCommands();
    ActionEngine.SetHost(&ActionHost);
    PubStore.SetHost(this);
    SetEventPump(&WindowPump);

    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SessionEnding = true; });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                ApplicationActivated(state == Qt::ApplicationActive);
            });
    ObjectContext.Vars = &VarStore;
    ObjectContext.Engine = &ActionEngine;
    ObjectContext.Files = [this](const std::string& file, std::string& bytes) {
        return PubStore.LoadEmbeddedToMemory(file, bytes) == 0;
    };
    ObjectContext.Closing = [this] { return Shutdown; };
    ObjectContext.ShowError = [this](const std::string& text) { ShowError(text); };
}

TWorkForm::~TWorkForm() {
    KeyPreview.Uninstall();
    StopTimers();
    // Destruction: pages, variables and the store with what was extracted.
    PageController.DetachPageList();
    Pages->ClearPages();
    VarStore.ClearAll();
    if (Hooks.Destroying)
        Hooks.Destroying();
    PictureCache().ClearPictureCache();
    PictureCache().SetSource(nullptr);
    PubStore.CloseStore(true);
}

void TWorkForm::FailCreation(int code) {
    const std::string title = Model.Settings.Title.empty()
                                  ? Utf8ToCp1252(QApplication::applicationName().toStdString())
                                  : Model.Settings.Title;
    ShowQueryForm(nullptr,
                  {title, "Unable to access resource data.\r\r" + ErrorText(code), {"OK"}, {}});
}

int TWorkForm::Create(const std::string& publicationFile) {
    Loading = true;
    PageController.Reset();
    Model = TPublicationModel{};
    // A chained publication starts from the built-in commands alone.
    Registry.Clear();
    RegisterBuiltInCommands(Registry);
    ActionEngine.Reset();
    VarStore.Facts().PubFile = publicationFile;
    VarStore.Facts().CommandLine = ProcessEntry().CommandLine;

    // Page 0, the master page, exists before the definition is read.
    Pages->InsertPage({}, 0);

    TEmbeddedStore::TOpenOptions open;
    open.Chaining = Chaining;
    int code = publicationFile.empty() ? 100 : PubStore.OpenStore(publicationFile, open);
    if (code == 8)
        code = 0; // the records that could not be held in memory are read from the file
    if (code == 0 && !Chaining && AcceptStore && !AcceptStore(PubStore)) {
        Loading = false;
        return kHandedOver;
    }
    if (code == 0) {
        TDefinitionOptions options;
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

    PageController.BuildPages();
    Pages->setFixedSize(std::max(1, s.ScreenWidth), std::max(1, s.ScreenHeight));
    adjustSize();
    Notify(kPluginDefinitionLoaded);

    if (!s.StartPassword.empty() && ShowPasswordEntry(s.StartPassword) != TPasswordResult::Yes) {
        Loading = false;
        return kRefused;
    }

    PubStore.ExtractPlugins();
    ObjectContext.Chained = Chaining;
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
    if (!Chaining)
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

void TWorkForm::Notify(int code, int param) {
    if (Hooks.PluginMessage)
        Hooks.PluginMessage(code, param);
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

// The subroutine section is read by the evaluator, so a label exists exactly
// when GoSub would find it.
bool TWorkForm::SubroutineExists(std::string_view label) {
    return ActionEngine.SubroutineExists(label);
}

void TWorkForm::CommandLineChanged() {
    if (SubroutineExists("CommandLine_OnChange"))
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

int TWorkForm::CurrentPage() const {
    return Pages->PageIndex();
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

// ---------------------------------------------------------------------------
// Show, first paint and activation

void TWorkForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (Created && Model.Settings.MouseExit)
        KeyPreview.HidePointer();
    if (Created && FirstPaintDue)
        QCoreApplication::postEvent(this, new QEvent(kFirstPaintEvent));
}

void TWorkForm::FirstPaint() {
    if (!FirstPaintDue || Shutdown)
        return;
    FirstPaintDue = false;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        OpeningActivationSeen = true;
    if (!Chaining) {
        WindowPump.ProcessPending();
        WindowPump.ProcessEventsFor(150, false);
        if (Shutdown)
            return;
    }
    Pages->show();
    KeyPreview.BlockKeys();
    ActionEngine.SeedRandomFromClock();
    Notify(kPluginFirstPaint);
    StartTimers();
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

void TWorkForm::StartTimers() {
    const TPublicationSettings& s = Model.Settings;
    if (s.UseUpdateTimer)
        VariableHost.StartUpdateTimer();
    ActionHost.StartIdleTimer();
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
// Closing

void TWorkForm::CloseWith(TCloseSource source) {
    CloseSource = source;
    OwnClose = true;
    close();
    OwnClose = false;
}

void TWorkForm::closeEvent(QCloseEvent* event) {
    if (Shutdown || !Created) {
        event->accept();
        return;
    }
    if (CloseQueryRunning) {
        event->ignore();
        return;
    }
    // The runtime closes only through CloseWith; any other close came from
    // the window's close box, except when the session ends.
    if (!OwnClose && !SessionEnding)
        CloseSource = kCloseButton;
    // Closes asked for by the shut-down or the exit action are this one.
    CloseQueryRunning = true;
    const bool accepted = CloseQuery();
    if (accepted)
        CloseAccepted();
    CloseQueryRunning = false;
    if (!accepted) {
        CloseSource = kCloseWindows;
        event->ignore();
        return;
    }
    event->accept();
}

bool TWorkForm::CloseQuery() {
    const TPublicationSettings& s = Model.Settings;
    if (Hooks.MailSending && Hooks.MailSending() &&
        Ask(s.Title, "Sending eMail. Do you want to cancel?",
            {Model.LanguageText(802), Model.LanguageText(803)}, s.MsgBoxImage) == 1)
        return false;
    // A screen saver asks for its password only on a platform family that
    // has no counterpart here; elsewhere the saver closes without one.
    if (!s.ExitPassword.empty() && ShowPasswordEntry(s.ExitPassword) != TPasswordResult::Yes)
        return false;
    if (s.ShutdownAction.empty() || Shutdown)
        return true;
    VarStore.SetVariable("ShutdownStatus", "TRUE");
    VarStore.SetVariable("ShutdownSource", CloseSourceName(CloseSource));
    RunPublicationAction(s.ShutdownAction, {}, 0, kKindShutdown);
    const bool allowed = SameTextLocale(VarStore.GetVariable("ShutdownStatus"), "TRUE");
    VarStore.SetVariable("ShutdownStatus", "");
    VarStore.SetVariable("ShutdownSource", "");
    CloseSource = kCloseWindows;
    return allowed;
}

void TWorkForm::CloseAccepted() {
    PageController.StopSlideShow(nullptr);
    // A chain keeps the floating windows unless it asked to close them.
    if (Hooks.CloseFloatingWindows && (!Chaining || ChainClosesWindows))
        Hooks.CloseFloatingWindows();
    if (TQVPage* page = Pages->Page(CurrentPage()))
        RunPublicationAction(page->Surface()->ExitAction, page->Name(), kRunNoPageChange,
                             kEventPageLeave);
    Shutdown = true;
    // Runs still on the stack end at their next line: nothing of the
    // publication runs once its window has accepted to close.
    ActionEngine.Abort();
    for (int i = 0; i < Pages->PageCount(); ++i)
        PageController.SendToPage(i, kOmHosted, false);
    Notify(kPluginCloseAccepted);
    StopTimers();
    KeyPreview.Release();
    if (Hooks.Closing)
        Hooks.Closing();
}

void TWorkForm::RegisterCloseCommands() {
    ActionEngine.SetHandler(kCmdExit, [this](TActionEval& run) { ExitCommand(run); });
    ActionEngine.SetHandler(kCmdRunQuarvel, [this](TActionEval& run) { RunQuarvel(run); });
}

void TWorkForm::ExitCommand(TActionEval& run) {
    if ((!run.Param(1).empty() || !run.Param(2).empty()) &&
        Ask(run.Param(1), run.Param(2), {Model.LanguageText(802), Model.LanguageText(803)},
            Model.Settings.ExitBoxImage) != 1)
        return;
    CloseWith(kCloseQuarvel);
}

// The file named, else its name in the publication's folder, else along
// the program search path; empty when none exists.
std::string TWorkForm::FindChainedFile(const std::string& file) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const size_t cut = file.find_last_of("\\/:");
    const std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
    if (cut != std::string::npos) {
        const std::string direct = MapToHostPath(file);
        if (fs::is_regular_file(direct, ec))
            return direct;
    }
    const std::string beside = MapToHostPath(PubStore.PubFolder() + name);
    if (!PubStore.PubFolder().empty() && fs::is_regular_file(beside, ec))
        return beside;
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty())
            continue;
        const fs::path candidate = fs::path(folder) / Cp1252ToUtf8(name);
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return {};
}

void TWorkForm::RunQuarvel(TActionEval& run) {
    const std::string& file = run.Param(1);
    if (Trim(file).empty())
        return;
    VarStore.SetLastErrorText("");
    const std::string found = FindChainedFile(file);
    if (found.empty()) {
        VarStore.SetLastErrorText("File not found!");
        return;
    }
    const std::string options = AnsiUpperCase(run.Param(2));
    ChainClosesWindows = options.find("CLOSEWINDOWS") != std::string::npos;
    Chain(found, options.find("CLEARVARS") != std::string::npos);
    ChainClosesWindows = false;
}

bool TWorkForm::Chain(const std::string& hostPath, bool clearVars) {
    Chaining = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{Chaining};
    if (!CloseQuery())
        return false;
    CloseAccepted();
    PageController.DetachPageList();
    Pages->ClearPages();
    if (clearVars)
        VarStore.ClearAll();
    if (Hooks.Destroying)
        Hooks.Destroying();
    // The next publication may use the same names for other pictures.
    PictureCache().ClearPictureCache();
    PubStore.CloseStore(true);
    PageController.AttachPageList();
    Shutdown = StartPageShown = false;
    FirstPaintDue = true;
    const int code = Create(hostPath);
    if (code != 0) {
        // The message was shown (or the start password refused); what the
        // chain kept goes, and the program ends.
        if (Hooks.CloseFloatingWindows)
            Hooks.CloseFloatingWindows();
        VarStore.ClearAll();
        Shutdown = true;
        hide();
        QCoreApplication::exit(code == kRefused ? 0 : 1);
        return true;
    }
    FirstPaint();
    return true;
}

// ---------------------------------------------------------------------------
// Minimise, restore, move and size

void TWorkForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Created || Loading)
        return;
    const bool minimised = isMinimized();
    if (minimised && !WasMinimised) {
        Notify(kPluginMinimised);
        if (Hooks.ShowFloatingWindows)
            Hooks.ShowFloatingWindows('M');
    } else if (!minimised && WasMinimised) {
        Notify(kPluginRestored);
        if (Hooks.ShowFloatingWindows)
            Hooks.ShowFloatingWindows('R');
    }
    WasMinimised = minimised;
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
    Ask(Model.Settings.Title, text, {Model.LanguageText(800)}, Model.Settings.AlertBoxImage);
}

int TWorkForm::Ask(const std::string& title, const std::string& text,
                   std::vector<std::string> buttons, const std::string& pictureName) {
    const TQueryRequest request = DialogRequest(title, text, std::move(buttons), pictureName);
    return ShowQueryForm(isVisible() ? this : nullptr, request);
}

TQueryRequest TWorkForm::DialogRequest(const std::string& title, const std::string& text,
                                       std::vector<std::string> buttons,
                                       const std::string& pictureName) {
    TQueryRequest request{title, text, std::move(buttons), {}, {}};
    if (!pictureName.empty())
        request.Picture = LoadPagePicture(PubStore, pictureName);
    const TPublicationSettings& s = Model.Settings;
    if (!s.CustomFontName.empty()) {
        QFont font(FromAnsi(s.CustomFontName));
        if (s.CustomFontSize && *s.CustomFontSize > 0)
            font.setPointSize(*s.CustomFontSize);
        const int style = s.CustomFontStyle.value_or(0);
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
        font.setStrikeOut(style & 8);
        request.Font = font;
    }
    return request;
}

// The password form: the language texts name it, the first button checks
// the typed text (letter case aside) and a wrong one is reported here.
TPasswordResult TWorkForm::ShowPasswordEntry(const std::string& expected) {
    std::string typed;
    TQueryRequest request = DialogRequest(Model.LanguageText(811), Model.LanguageText(812),
                                          {Model.LanguageText(800), Model.LanguageText(801)}, {});
    request.Entry = &typed;
    request.EntryPrompt = Model.LanguageText(813);
    request.SecretEntry = true;
    const int answer = ShowQueryForm(isVisible() ? this : nullptr, request);
    if (answer != 1 || typed.empty())
        return TPasswordResult::Cancel;
    const bool matches = SameTextLocale(typed, expected);
    std::fill(typed.begin(), typed.end(), '\0');
    if (matches)
        return TPasswordResult::Yes;
    Ask(Model.LanguageText(811), Model.LanguageText(814), {Model.LanguageText(800)},
        Model.Settings.AlertBoxImage);
    return TPasswordResult::No;
}

} // namespace qv
