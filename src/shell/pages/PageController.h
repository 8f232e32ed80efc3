// TPageController: the publication's pages as the user moves through them.
// It builds the pages from the definition, chooses the start page, shows and
// changes pages with their change, exit and enter actions, places the master
// page, tells the objects of a page what happens to it, keeps the history
// that ReturnToPage walks back, and runs the slide show. It owns the
// navigation commands. It tells the window, through its signals, when a
// page is about to show and when one was entered.
#pragma once

#include "shell/host/WindowServices.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TActionEngine;
class TActionEval;
class TEmbeddedStore;
class TObjectContext;
class TQuarvelObj;
class TVarStore;
struct TDefPage;
struct TPublicationCursors;
struct TPublicationModel;

// A command moves to page `target`: at once, with the page actions, or after
// the run when a page enter action asks for it.
void NavigateFrom(TActionEval& run, IPageNavigator& pages, int target);

class TPageController : public QObject,
                        public IPageNavigator,
                        public IPageChangeGate,
                        public IWallpaperSource {
    Q_OBJECT

public:
    // `window` is the window the pages show in: its focus chain, its
    // visibility and its picture for snapshots.
    TPageController(TQVPageList& pages, const TPublicationModel& model, TEmbeddedStore& store,
                    TVarStore& vars, TActionEngine& engine, TObjectContext& objects,
                    const TPublicationCursors& cursors, IActionRunner& actions,
                    const IWindowState& state, QWidget& window);

    // The GotoPage family, ReturnToPage and the slide-show commands.
    void RegisterCommands(TActionEngine& engine);

    // A publication starts without history, slide show or start-up action.
    void Reset();
    // The pages and their objects, as the definition describes them.
    void BuildPages();
    // The page the publication opens at: the saver's "Config" page, the
    // command line's page, the store's start page, or page 1.
    int ChooseStartPage() const;
    // The page list asks this controller before it changes page.
    void AttachPageList();
    void DetachPageList();

    int CurrentPage() const override;
    void ShowPage(int index) override;
    void Navigate(TActionEval& run, int target) { NavigateFrom(run, *this, target); }
    void ChangePage(int index, bool withActions) override;
    void PlaceMasterPage(int index);
    // Object messages go to the objects of a page and, when it shows the
    // master page, to the master page's objects too.
    void SendToPage(int index, int message, bool withMaster = true, int param = 0);
    // Starts decoding the pictures page `index` shows (its wallpaper and its
    // picture objects, and the master page's when it shows it) on worker
    // threads, so that its first paint finds them ready.
    void PrefetchPictures(int index);
    // The object named `name` (without case): on the current page, then on
    // every page in index order.
    TQuarvelObj* FindObject(std::string_view name) const override;

    const std::deque<int>& History() const { return PageHistory; }
    bool SlideShowActive() const { return SlideShow.has_value(); }
    int SlideShowInterval() const { return SlideshowTimer.interval(); }
    void StopSlideShow(TActionEval* run);
    void StopSlideShowTimer() { SlideshowTimer.stop(); }
    // A page gave its own palette; only 256-colour displays would use it.
    bool PaletteCustomised() const { return CustomPalette; }

    // The page list's gate: the objects of the page left and of the page
    // shown hear of the change first.
    bool AllowPageChange(int newIndex) override;
    QImage WallpaperPicture(const QString& fileName) override;

signals:
    // Page `index` is about to replace the current page on screen.
    void pageShowing(int index);
    // Page `index` is shown and its enter action ran.
    void pageEntered(int index);

private:
    struct TSlideShowRec {
        std::vector<std::string> Pages;
        int Position = 0;
        std::string EndLabel;
        bool Loop = false;
        bool Running = false;
    };

    void ApplyPageKeys(const TDefPage& def, TQuarvelBackground& surface);
    void FocusFirstControl();
    void SaveSnapshot();
    void ReportError(TActionEval* run, int code, const std::string& text);
    void ReturnToPage(TActionEval& run);
    void StartSlideShow(TActionEval& run);
    void PauseSlideShow();
    bool ShowSlide(int position, TActionEval* run);
    void SlideshowTimerTimer();

    void PrefetchWallpaper(const QString& fileName);

    TQVPageList& Pages;
    const TPublicationModel& Model;
    TEmbeddedStore& Store;
    TVarStore& Vars;
    TActionEngine& Engine;
    TObjectContext& Objects;
    const TPublicationCursors& Cursors;
    IActionRunner& Actions;
    const IWindowState& State;
    QWidget& Window;
    QHash<QString, QImage> Wallpapers;
    std::map<QString, std::future<QImage>> PendingWallpapers;
    bool CustomPalette = false;
    bool StartupDone = false;
    std::deque<int> PageHistory;
    bool HistoryEnabled = true;
    static constexpr size_t kHistoryLimit = 25;
    QTimer SlideshowTimer;
    std::optional<TSlideShowRec> SlideShow;
    QString SnapshotDir;
    int SnapshotCount = 0;
};

} // namespace qv
