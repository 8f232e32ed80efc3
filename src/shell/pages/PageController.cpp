/*
 * Builds the publication's pages from the definition and moves the user through them. BuildPages
 * gives each page of the model a surface in the page list, with the surface's look, actions and
 * objects; page 0 is the master page. ChangePage runs the publication's change action and the
 * current page's exit action, then calls ShowPage. ShowPage sets the list's index, and the list
 * calls back AllowPageChange, which sends exit and enter messages and lends the master surface to
 * the new page. ShowPage then plays the transition, refreshes the page, and runs the start-up
 * action once and the page's enter action. Wallpapers are decoded on worker threads, and a
 * single-shot timer steps the slide show.
 */
#include "shell/pages/PageController.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "imaging/qt/PagePicture.h"
#include "objects/ObjectFactory.h"
#include "objects/QuarvelObj.h"
#include "objects/pictures/QuarvelPicture.h"
#include "objects/shapes/QuarvelShapes.h"
#include "platform/qt/AnsiText.h"
#include "script/CommandIds.h"
#include "script/Vars.h"
#include "shell/app/RunMode.h"
#include "shell/transitions/TransitionPlayer.h"
#include "shell/window/PublicationCursors.h"
#include "store/EmbeddedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qv {

namespace {

// The codes of the page keys of the definition.
enum TPageKey : int16_t {
    // ApplyPageKeys ignores any key code not listed here.
    kPageColor = 28,           // PAGECOLOR=
    kPageShowMaster = 32,      // SHOWMASTERPAGE=
    kPageStyle = 33,           // PAGESTYLE=
    kPageWallpaper = 34,       // PAGEWALLPAPER=
    kPageEnterAction = 54,     // PGENTERACTION=
    kPagePalette = 55,         // PAGEPALETTE=
    kPageEffect = 59,          // PAGEEFFECT=
    kPageEffectSpeed = 60,     // EFFECTSPEED=
    kPageExitAction = 88,      // PGEXITACTION=
    kPageGradient1 = 112,      // PAGEGRADIENT1=
    kPageGradient2 = 113,      // PAGEGRADIENT2=
    kPageGradientDir = 114,    // PAGEGRADIENTDIR=
    kPageWallpaperStyle = 115, // WALLPAPERSTYLE=
};

// A slide show waits this long on each page unless told otherwise, and
// never less than the minimum (milliseconds).
constexpr int kDefaultSlideInterval = 2000;
constexpr int kMinSlideInterval = 100;

// The integer a parameter reads as; `fallback` when it is not a number.
int IntegerOf(std::string_view text, int fallback) {
    // Trimming lets " 5 " read as 5.
    text = Trim(text);
    double value = 0;
    // The text is read as a double, so "2.7" is accepted and truncated to 2 below; "12abc" fails
    // the end check and gives the fallback.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return fallback;
    // Values outside the int range give the fallback instead of going through a conversion that
    // cannot hold them.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return fallback;
    return static_cast<int>(value);
}

// The part of the page list where a page is drawn.
QRect PageAreaIn(const TQVPageList& pages, const TQuarvelBackground& surface) {
    // An empty PageArea means the whole surface.
    const QRect area = surface.PageArea.isEmpty() ? surface.rect() : surface.PageArea;
    // The area is mapped into the list's coordinates and clipped to the list, so a grab of it
    // stays inside the list.
    return area.translated(surface.mapTo(&pages, QPoint(0, 0))).intersected(pages.rect());
}

} // namespace

// A page enter action that ends with the move hands it over for after the
// run; anything else moves now, with the change and exit actions.
void NavigateFrom(TActionEval& run, IPageNavigator& pages, int target) {
    if (run.DeferPageChange(target))
        return;
    pages.ChangePage(target, true);
}

TPageController::TPageController(TQVPageList& pages, const TPublicationModel& model,
                                 TEmbeddedStore& store, TVarStore& vars, TActionEngine& engine,
                                 TObjectContext& objects, const TPublicationCursors& cursors,
                                 IActionRunner& actions, const IWindowState& state, QWidget& window)
    : Pages(pages), Model(model), Store(store), Vars(vars), Engine(engine), Objects(objects),
      Cursors(cursors), Actions(actions), State(state), Window(window) {
    // Single-shot, so the timer runs again only after each slide has been shown, and a slow page
    // change cannot stack timeouts.
    SlideshowTimer.setSingleShot(true);
    connect(&SlideshowTimer, &QTimer::timeout, this, &TPageController::SlideshowTimerTimer);
    // When the variable is unset the directory is empty and SaveSnapshot does nothing.
    SnapshotDir = qEnvironmentVariable("QV_SNAPSHOT_DIR");
}

void TPageController::Reset() {
    CustomPalette = false;
    Wallpapers.clear();
    PageHistory.clear();
    // The timer is not stopped here; if it fires, SlideshowTimerTimer finds no show and returns.
    SlideShow.reset();
    // Cleared so that the next page shown runs the start-up action again.
    StartupDone = false;
}

// ---------------------------------------------------------------------------
// Building the pages

void TPageController::BuildPages() {
    // The list must already hold page 0 before this is called; it becomes the master page.
    TQuarvelBackground* master = Pages.Page(0)->Surface();
    master->SetPictureSource(this);
    master->setCursor(Cursors.App);
    ApplyPageKeys(Model.Pages[0], *master);
    // Object positions are taken relative to the top-left corner of the surface's PageArea.
    BuildObjects(Model.Pages[0].Objects, master, &Objects, master->PageArea.topLeft());
    for (size_t i = 1; i < Model.Pages.size(); ++i) {
        // Inserting at `i` keeps each page's list index equal to its index in the model.
        TQVPage* page = Pages.InsertPage(Model.Pages[i].Name, static_cast<int>(i));
        TQuarvelBackground* surface = page->Surface();
        surface->MasterPage = master;
        surface->SetPictureSource(this);
        surface->setCursor(Cursors.App);
        ApplyPageKeys(Model.Pages[i], *surface);
        BuildObjects(Model.Pages[i].Objects, surface, &Objects, surface->PageArea.topLeft());
    }
}

void TPageController::ApplyPageKeys(const TDefPage& def, TQuarvelBackground& surface) {
    TPageLook& look = surface.Look;
    // When a code appears more than once, the last key wins.
    for (const TKeyValue& key : def.Keys) {
        switch (key.Code) {
        case kPageShowMaster:
            surface.ShowMasterPage = key.Bool();
            break;
        case kPageStyle:
            // Style values out of range are ignored, and the surface keeps its previous look.
            if (key.Int >= 0 && key.Int <= int(TBkndStyle::pbWallpaper))
                look.BackgroundStyle = static_cast<TBkndStyle>(key.Int);
            break;
        case kPageColor:
            look.Color = ColorFromRef(key.Int);
            break;
        case kPageWallpaper:
            look.WallpaperFile = FromAnsi(key.Text);
            break;
        case kPageGradient1:
            look.GradientColor1 = ColorFromRef(key.Int);
            break;
        case kPageGradient2:
            look.GradientColor2 = ColorFromRef(key.Int);
            break;
        case kPageGradientDir:
            // Only horizontal and vertical are accepted; any other value is ignored.
            if (key.Int == int(TGradientAngle::G_Horz) || key.Int == int(TGradientAngle::G_Vert))
                look.GradientAngle = static_cast<TGradientAngle>(key.Int);
            break;
        case kPageWallpaperStyle:
            if (key.Int >= 0 && key.Int <= int(TWallpaperStyle::wsStretched))
                look.WallpaperStyle = static_cast<TWallpaperStyle>(key.Int);
            break;
        case kPageEnterAction:
            surface.EnterAction = key.Text;
            break;
        case kPageExitAction:
            surface.ExitAction = key.Text;
            break;
        case kPagePalette:
            surface.Palette = ParsePagePalette(key.Text);
            // Any page with a palette sets the flag, and it stays set until Reset.
            CustomPalette = true;
            break;
        case kPageEffect:
            surface.Effect = FromAnsi(key.Text);
            break;
        case kPageEffectSpeed:
            surface.EffectOptions = FromAnsi(key.Text);
            break;
        default:
            break;
        }
    }
}

QImage TPageController::WallpaperPicture(const QString& fileName) {
    // Results are cached, null images included, so a file that failed to load is not read again.
    auto it = Wallpapers.find(fileName);
    if (it != Wallpapers.end())
        return *it;
    QImage picture;
    if (auto pending = PendingWallpapers.find(fileName); pending != PendingWallpapers.end()) {
        // get() blocks until the worker has finished decoding; the entry is erased afterwards
        // because a future can be read only once.
        picture = pending->second.get();
        PendingWallpapers.erase(pending);
    } else {
        // No prefetch is pending, so the picture is loaded on this thread, with the name converted
        // to the store's code page.
        picture = LoadPagePicture(Store, Utf8ToCp1252(fileName.toStdString()));
    }
    Wallpapers.insert(fileName, picture);
    return picture;
}

void TPageController::PrefetchWallpaper(const QString& fileName) {
    // Empty, cached and pending names are skipped, so each file is decoded at most once.
    if (fileName.isEmpty() || Wallpapers.contains(fileName) || PendingWallpapers.count(fileName))
        return;
    TEmbeddedLoader loader = Store.EmbeddedLoader(Utf8ToCp1252(fileName.toStdString()));
    // Without a loader nothing is prefetched, and WallpaperPicture loads the file itself later.
    if (!loader)
        return;
    PendingWallpapers.emplace(fileName,
                              std::async(std::launch::async, [loader = std::move(loader)] {
                                  std::string bytes;
                                  return loader(bytes) == 0 ? DecodePagePicture(bytes) : QImage();
                              }));
}

void TPageController::PrefetchPictures(int index) {
    TQVPage* page = Pages.Page(index);
    if (!page)
        return;
    std::vector<TQuarvelBackground*> surfaces{page->Surface()};
    // The master page's pictures are added only for pages 1 and up that show it.
    if (index >= 1 && page->Surface()->ShowMasterPage)
        surfaces.push_back(Pages.Page(0)->Surface());
    for (TQuarvelBackground* surface : surfaces) {
        PrefetchWallpaper(surface->Look.WallpaperFile);
        // Hidden pictures are not prefetched.
        for (TQuarvelPicture* picture : surface->findChildren<TQuarvelPicture*>())
            if (picture->VisibleState())
                picture->PrefetchPicture();
    }
}

int TPageController::ChooseStartPage() const {
    const TQVPageList& pages = Pages;
    const int last = pages.PageCount() - 1;
    // A list holding only the master page, or no pages, opens at 0.
    if (last < 1)
        return 0;
    const TRunMode mode = ProcessEntry().RunMode.Mode;
    // In these two screen saver modes the "Config" page wins, or page 1 when there is none.
    if (mode == kRunSaverNoArgument || mode == kRunSaverConfigure) {
        const int config = pages.IndexOfPage("Config");
        return config >= 1 ? config : 1;
    }
    const std::vector<std::string> params = CommandLineParams(ProcessEntry().CommandLine);
    std::string name;
    // A 'K' switch names the page; an unknown name, or the master page's name, falls back to page
    // 1.
    if (FindSwitch(params, 'K', &name) && !name.empty()) {
        const int index = pages.IndexOfPage(name);
        return index >= 1 ? index : 1;
    }
    const TStoreHeader& header = Store.Header();
    // The stored start page must lie within 1..last: with pages 0 to 4, a start page of 7 is
    // rejected and page 1 is used.
    if (header.HasStartPage && header.StartPage >= 1 && int64_t(header.StartPage) <= last)
        return static_cast<int>(header.StartPage);
    return 1;
}

// ---------------------------------------------------------------------------
// Showing and changing pages

void TPageController::AttachPageList() {
    Pages.SetChangeGate(this);
}

void TPageController::DetachPageList() {
    Pages.SetChangeGate(nullptr);
}

bool TPageController::AllowPageChange(int newIndex) {
    // While loading, the change passes and no object hears of it.
    if (State.IsLoading())
        return true;
    // Order matters: the page being left hears it while it still shows, then the master surface
    // moves, then the new page hears it. The change is never refused.
    SendToPage(Pages.PageIndex(), kOmPageExit);
    PlaceMasterPage(newIndex);
    SendToPage(newIndex, kOmPageEnter);
    return true;
}

void TPageController::PlaceMasterPage(int index) {
    const TQVPageList& pages = Pages;
    TQuarvelBackground* master = pages.Page(0)->Surface();
    TQVPage* page = pages.Page(index);
    // The master surface becomes a child of the shown page's surface, takes that page's look and
    // size, and is lowered beneath the page's own objects.
    if (index >= 1 && page && page->Surface()->ShowMasterPage) {
        TQuarvelBackground* surface = page->Surface();
        master->setParent(surface);
        master->Look = surface->Look;
        master->setGeometry(surface->rect());
        master->lower();
        master->show();
        return;
    }
    // Otherwise the master surface goes back to page 0, with the default look.
    TQVPage* home = pages.Page(0);
    master->setParent(home);
    master->Look = TPageLook{};
    master->setGeometry(home->rect());
    master->lower();
    master->show();
}

void TPageController::SendToPage(int index, int message, bool withMaster, int param) {
    const TQVPageList& pages = Pages;
    TQVPage* page = pages.Page(index);
    if (!page)
        return;
    SendObjectMessage(page->Surface(), message, param);
    // The master page hears messages only when `withMaster` is set and the page is 1 or above.
    if (!withMaster || index < 1)
        return;
    TQuarvelBackground* master = pages.Page(0)->Surface();
    if (page->Surface()->ShowMasterPage) {
        SendObjectMessage(master, message, param);
        return;
    }
    // Rectangles of the master page may host windows, which must hear that
    // the page is left even when it did not show them.
    if (message != kOmPageExit)
        return;
    // Only the master page's rectangles get the exit message, and it is sent as an event to each
    // one directly.
    for (TQuarvelObj* object : ObjectsOf(master)) {
        if (!qobject_cast<TQuarvelRect*>(object))
            continue;
        TObjMessageEvent event(message, {}, {}, param);
        QCoreApplication::sendEvent(object, &event);
    }
}

int TPageController::CurrentPage() const {
    return Pages.PageIndex();
}

TQuarvelObj* TPageController::FindObject(std::string_view name) const {
    const TQVPageList& pages = Pages;
    const int current = pages.PageIndex();
    // The current page is searched first, so a name used on several pages finds the current page's
    // object.
    if (TQVPage* page = pages.Page(current))
        if (TQuarvelObj* found = FindObjectIn(page->Surface(), name))
            return found;
    for (int i = 0; i < pages.PageCount(); ++i)
        if (i != current)
            if (TQuarvelObj* found = FindObjectIn(pages.Page(i)->Surface(), name))
                return found;
    return nullptr;
}

void TPageController::ShowPage(int index) {
    TQVPageList& pages = Pages;
    // An invalid index is ignored without a message.
    if (!pages.IsValidIndex(index))
        return;
    // TRestoreCursor gives the cursor back on every return path below.
    QGuiApplication::setOverrideCursor(Cursors.Busy);
    struct TRestoreCursor {
        ~TRestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restoreCursor;
    // pageShowing is emitted only when the page really changes.
    if (index != pages.PageIndex())
        emit pageShowing(index);

    // The page being left is painted off-screen for the transition: the
    // screen itself cannot be read back.
    TQuarvelBackground* surface = pages.Page(index)->Surface();
    const bool withEffect =
        Window.isVisible() && index != pages.PageIndex() && !surface->Effect.isEmpty();
    const QRect area = PageAreaIn(pages, *surface);
    // The grab comes before SetPageIndex, so `old` holds the page being left.
    const QImage old = withEffect ? pages.grab(area).toImage() : QImage();
    // For example, going from page 2 to page 5 gives 3; going back gives a negative value.
    const int direction = index - pages.PageIndex();

    // The page being left is recorded. Beyond kHistoryLimit (25) entries the oldest is dropped.
    // ReturnToPage turns recording off while it goes back.
    if (HistoryEnabled) {
        if (PageHistory.size() >= kHistoryLimit)
            PageHistory.pop_front();
        PageHistory.push_back(pages.PageIndex());
    }
    // SetPageIndex consults the gate and may leave the index unchanged, for example when another
    // change is already under way; the checks of PageIndex below depend on this.
    pages.SetPageIndex(index);
    if (Window.isVisible()) {
        bool drawn = false;
        if (withEffect && pages.PageIndex() == index) {
            TTransitionRequest effect;
            effect.Host = &pages;
            effect.Area = area;
            effect.Old = old;
            // Grabbed after the change, so it holds the new page.
            effect.New = pages.grab(area).toImage();
            effect.Direction = direction;
            effect.Speed = surface->EffectOptions;
            effect.Name = surface->Effect;
            // When RenderTransition returns false, the plain repaint below draws the page.
            drawn = RenderTransition(effect);
        }
        if (!drawn)
            pages.repaint();
        SaveSnapshot();
    }
    // The change did not happen, so no refresh or actions follow.
    if (pages.PageIndex() != index)
        return;
    // The page is visible: its objects take their variables' values again.
    SendToPage(index, kOmRefresh);
    FocusFirstControl();
    const std::string& startup = Model.Settings.StartupAction;
    // The start-up action runs once, before the first enter action. If it moves to another page,
    // this page's enter action is skipped.
    if (!StartupDone && !startup.empty()) {
        StartupDone = true;
        Actions.RunPublicationAction(startup, {}, 0, kKindStartup);
        if (pages.PageIndex() != index)
            return;
    }
    TQVPage* page = pages.Page(index);
    Actions.RunPublicationAction(page->Surface()->EnterAction, page->Name(), 0, kEventPageEnter);
    emit pageEntered(index);
}

// The keyboard starts at the first control of the tab order that can take
// it; a page without one leaves the focus with the window.
void TPageController::FocusFirstControl() {
    // The window's focus chain is walked in tab order until it comes back round to the window.
    for (QWidget* w = Window.nextInFocusChain(); w && w != &Window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&Window) &&
            Window.isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    Window.setFocus(Qt::OtherFocusReason);
}

void TPageController::ChangePage(int index, bool withActions) {
    const TQVPageList& pages = Pages;
    TVarStore& vars = Vars;
    int target = index;
    const std::string& changeAction = Model.Settings.PageChangeAction;
    // PageChangeName holds the wanted page's name (empty for an invalid index). The change action
    // may rewrite it to choose another page or clear it to cancel the change.
    if (withActions && !changeAction.empty() && !State.ShuttingDown()) {
        TQVPage* wanted = pages.Page(target);
        vars.SetVariable("PageChangeName", wanted ? wanted->Name() : std::string());
        Actions.RunPublicationAction(changeAction, {}, kRunNoPageChange, kKindPageChange);
        const std::string chosen = vars.GetVariable("PageChangeName");
        // Cleared, so the name does not linger for later actions.
        vars.SetVariable("PageChangeName", "");
        if (chosen.empty())
            return;
        target = pages.IndexOfPage(chosen);
        // An unknown name, or the master page's name, is an error; with no run it becomes the last
        // error text.
        if (target < 1) {
            ReportError(nullptr, kErrNoSuchPage, chosen);
            return;
        }
    }
    if (!pages.IsValidIndex(target))
        return;
    TQVPage* current = pages.Page(pages.PageIndex());
    // If the exit action leads to shutdown, no page is shown.
    if (withActions && current && !current->Surface()->ExitAction.empty()) {
        Actions.RunPublicationAction(current->Surface()->ExitAction, current->Name(),
                                     kRunNoPageChange, kEventPageLeave);
        if (State.ShuttingDown())
            return;
    }
    ShowPage(target);
}

// QV_SNAPSHOT_DIR: every page shown is saved there, numbered in order.
void TPageController::SaveSnapshot() {
    if (SnapshotDir.isEmpty())
        return;
    const TQVPageList& pages = Pages;
    QString name = FromAnsi(pages.Page(pages.PageIndex())->Name());
    // Slashes and control characters become '_', so the file stays inside the snapshot directory.
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c.unicode() < 32)
            c = '_';
    QDir().mkpath(SnapshotDir);
    const QString file =
        QDir(SnapshotDir)
            .absoluteFilePath(
                QString("%1-%2.png").arg(++SnapshotCount, 3, 10, QChar('0')).arg(name));
    if (!Window.grab().save(file))
        std::fprintf(stderr, "could not save %s\n", file.toLocal8Bit().constData());
}

// ---------------------------------------------------------------------------
// The navigation commands and the slide show

void TPageController::RegisterCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdGotoPage, [this](TActionEval& run) {
        // Fewer than 1 covers both unknown names and the master page.
        const int target = Pages.IndexOfPage(run.Param(1));
        if (target < 1) {
            run.ReportActionError(kErrNoSuchPage, run.Param(1));
            return;
        }
        Navigate(run, target);
    });
    engine.SetHandler(kCmdGotoPageNum, [this](TActionEval& run) {
        // A parameter that is not a number reads as 0 and is reported. With pages 0 to 2, "3" is
        // out of range and reported too.
        const int target = IntegerOf(run.Param(1), 0);
        if (target < 1 || target >= Pages.PageCount()) {
            run.ReportActionError(kErrNoSuchPage, run.Param(1));
            return;
        }
        Navigate(run, target);
    });
    // The relative moves do nothing where there is no page to go to.
    auto relative = [this, &engine](int id, auto target) {
        engine.SetHandler(id, [this, target](TActionEval& run) {
            const int page = target();
            // GotoPrevPage on page 1 gives 0 and GotoNextPage on the last page gives PageCount;
            // both are ignored without an error, as is a move to the current page.
            if (page >= 1 && page < Pages.PageCount() && page != CurrentPage())
                Navigate(run, page);
        });
    };
    relative(kCmdGotoFirstPage, [] { return 1; });
    relative(kCmdGotoLastPage, [this] { return Pages.PageCount() - 1; });
    relative(kCmdGotoPrevPage, [this] { return CurrentPage() - 1; });
    relative(kCmdGotoNextPage, [this] { return CurrentPage() + 1; });
    engine.SetHandler(kCmdReturnToPage, [this](TActionEval& run) { ReturnToPage(run); });
    engine.SetHandler(kCmdStartSlideShow, [this](TActionEval& run) { StartSlideShow(run); });
    engine.SetHandler(kCmdPauseSlideShow, [this](TActionEval&) { PauseSlideShow(); });
    engine.SetHandler(kCmdStopSlideShow, [this](TActionEval& run) { StopSlideShow(&run); });
}

void TPageController::ReturnToPage(TActionEval& run) {
    if (PageHistory.empty())
        return;
    // The newest entry is the page most recently left.
    const int entry = PageHistory.back();
    // Recording is off while going back, so the page left now is not pushed; TEnable turns it back
    // on at every exit.
    HistoryEnabled = false;
    struct TEnable {
        bool& Flag;
        ~TEnable() { Flag = true; }
    } enable{HistoryEnabled};
    if (entry >= 1 && entry < Pages.PageCount() && entry != CurrentPage())
        Navigate(run, entry);
    // The entry is removed only when the move has happened. A move deferred until after the run
    // leaves the entry in place.
    if (CurrentPage() == entry && !PageHistory.empty() && PageHistory.back() == entry)
        PageHistory.pop_back();
}

void TPageController::ReportError(TActionEval* run, int code, const std::string& text) {
    // With a run the error goes to the run; without one it becomes the last error text.
    if (run) {
        run->ReportActionError(code, text);
        return;
    }
    Vars.SetLastErrorText(ActionErrorMessage(code, text, 0));
}

void TPageController::StartSlideShow(TActionEval& run) {
    // Parameter 2 is the interval in milliseconds: text that is not a number gives 2000, and "50"
    // is raised to 100.
    const int interval =
        std::max(kMinSlideInterval, IntegerOf(run.Param(2), kDefaultSlideInterval));
    const bool loop = SameTextLocale(Trim(run.Param(3)), "Loop");
    // A show already under way is stopped first and may run its end label; if that stops this run,
    // no new show starts.
    StopSlideShow(&run);
    if (run.Stopped())
        return;
    TSlideShowRec show;
    show.Loop = loop;
    show.EndLabel = run.Param(4);
    const TQVPageList& pages = Pages;
    // "All" lists pages 1 to n by name; any other text is split into page names.
    if (SameTextLocale(Trim(run.Param(1)), "All")) {
        for (int i = 1; i < pages.PageCount(); ++i)
            show.Pages.push_back(pages.Page(i)->Name());
    } else {
        show.Pages = SplitFields(run.Param(1));
    }
    SlideShow = std::move(show);
    SlideshowTimer.setInterval(interval);
    // Running is still false here, so this stop runs no end label.
    if (!ShowSlide(0, &run)) {
        StopSlideShow(nullptr);
        return;
    }
    // The first slide's page actions may have stopped the show.
    if (SlideShow) {
        SlideShow->Running = true;
        SlideshowTimer.start();
    }
}

bool TPageController::ShowSlide(int position, TActionEval* run) {
    if (!SlideShow || position < 0 || position >= int(SlideShow->Pages.size()))
        return false;
    // Copied, because ChangePage runs actions that may reset SlideShow.
    const std::string name = SlideShow->Pages[size_t(position)];
    const int page = Pages.IndexOfPage(name);
    if (page < 1) {
        ReportError(run, kErrNoSuchPage, name);
        return false;
    }
    // When the slide is already the current page, nothing moves, and the slide still counts as
    // shown.
    if (page != CurrentPage())
        ChangePage(page, true);
    return true;
}

void TPageController::SlideshowTimerTimer() {
    // The timeout is handled once, and the timer is restarted only when the next slide has been
    // shown.
    SlideshowTimer.stop();
    if (!SlideShow || !SlideShow->Running)
        return;
    int position = SlideShow->Position + 1;
    const int count = static_cast<int>(SlideShow->Pages.size());
    // With Loop set and three slides, position 2 steps to 3 and wraps to 0.
    if (SlideShow->Loop && position >= count)
        position = 0;
    // Without Loop, running past the last slide stops the show; it was running, so its end label
    // runs.
    if (position >= count) {
        StopSlideShow(nullptr);
        return;
    }
    SlideShow->Position = position;
    // A page's actions may stop or restart the show while it changes page.
    const TSlideShowRec* before = &*SlideShow;
    // The timer is restarted only when the slide was shown and a show is still present and
    // running.
    if (ShowSlide(position, nullptr) && SlideShow && &*SlideShow == before && SlideShow->Running)
        SlideshowTimer.start();
}

void TPageController::PauseSlideShow() {
    if (!SlideShow)
        return;
    // Pausing a running show stops the timer; pausing a paused show resumes it at the next slide
    // at once, without waiting an interval.
    if (SlideShow->Running) {
        SlideShow->Running = false;
        SlideshowTimer.stop();
        return;
    }
    SlideShow->Running = true;
    SlideshowTimerTimer();
}

void TPageController::StopSlideShow(TActionEval* run) {
    SlideshowTimer.stop();
    if (!SlideShow)
        return;
    // Only a running show has its end label run; a paused show that is stopped runs none.
    const std::string label = SlideShow->Running ? SlideShow->EndLabel : std::string();
    // The show is cleared before the subroutine runs, so the subroutine may start a new one.
    SlideShow.reset();
    if (label.empty() || State.ShuttingDown())
        return;
    // A label with no matching subroutine is reported to the run, or as the last error text when
    // there is no run.
    if (!Engine.RunSubroutine(label, 0))
        ReportError(run, kErrNoSuchSubroutine, label);
}

} // namespace qv
