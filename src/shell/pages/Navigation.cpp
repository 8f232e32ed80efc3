// The commands the main window owns: page navigation, the slide show and Exit.
#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "imaging/PictureCache.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "shell/window/WorkForm.h"
#include "system/PathMap.h"

#include <QCoreApplication>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace qv {

namespace {

// The integer a parameter reads as; `fallback` when it is not a number.
int IntegerOf(std::string_view text, int fallback) {
    text = Trim(text);
    double value = 0;
    // Parsed as a double, so "2.9" gives 2 (the cast truncates toward zero) and "1e3" gives 1000.
    // Trailing text as in "5px", or a leading '+', gives the fallback.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return fallback;
    // Out-of-range values fall back here instead of overflowing the cast to int.
    if (value > 2147483647.0 || value < -2147483648.0)
        return fallback;
    return static_cast<int>(value);
}

} // namespace

void TWorkForm::RegisterWindowCommands() {
    TActionEngine& e = ActionEngine;
    e.SetHandler(kCmdGotoPage, [this](TActionEval& run) {
        // An index below 1 means no page by that name; index 0 is never a target.
        const int target = PageList().IndexOfPage(run.Param(1));
        if (target < 1) {
            run.ReportActionError(kErrNoSuchPage, run.Param(1));
            return;
        }
        Navigate(run, target);
    });
    e.SetHandler(kCmdGotoPageNum, [this](TActionEval& run) {
        const int target = IntegerOf(run.Param(1), 0);
        // Numbers from 1 to PageCount()-1 are valid. With a count of 6, "5" moves, while "6", "0"
        // or "abc" (read as the fallback 0) reports no such page.
        if (target < 1 || target >= PageList().PageCount()) {
            run.ReportActionError(kErrNoSuchPage, run.Param(1));
            return;
        }
        Navigate(run, target);
    });
    // The relative moves do nothing where there is no page to go to.
    auto relative = [this](int id, std::function<int()> target) {
        ActionEngine.SetHandler(id, [this, target](TActionEval& run) {
            const int page = target();
            // Out-of-range or current targets are silently ignored, for example next on the last
            // page, or previous on page 1, which gives target 0.
            if (page >= 1 && page < PageList().PageCount() && page != CurrentPage())
                Navigate(run, page);
        });
    };
    relative(kCmdGotoFirstPage, [] { return 1; });
    relative(kCmdGotoLastPage, [this] { return PageList().PageCount() - 1; });
    relative(kCmdGotoPrevPage, [this] { return CurrentPage() - 1; });
    relative(kCmdGotoNextPage, [this] { return CurrentPage() + 1; });
    e.SetHandler(kCmdReturnToPage, [this](TActionEval& run) { ReturnToPage(run); });
    e.SetHandler(kCmdStartSlideShow, [this](TActionEval& run) { StartSlideShow(run); });
    e.SetHandler(kCmdPauseSlideShow, [this](TActionEval&) { PauseSlideShow(); });
    e.SetHandler(kCmdStopSlideShow, [this](TActionEval& run) { StopSlideShow(&run); });
    e.SetHandler(kCmdExit, [this](TActionEval& run) { ExitCommand(run); });
    e.SetHandler(kCmdRunQuarvel, [this](TActionEval& run) { RunQuarvel(run); });
}

// A page enter action that ends with the move hands it over for after the
// run; anything else moves now, with the change and exit actions.
void TWorkForm::Navigate(TActionEval& run, int target) {
    if (run.DeferPageChange(target))
        return;
    ChangePage(target, true);
}

void TWorkForm::ReturnToPage(TActionEval& run) {
    if (History.empty())
        return;
    // The last entry is only read here; it is removed further down, once the move is known to have
    // happened.
    const int entry = History.back();
    // HistoryEnabled is false during the move, and the guard's destructor sets it true again
    // however the function leaves.
    HistoryEnabled = false;
    struct TEnable {
        bool& Flag;
        ~TEnable() { Flag = true; }
    } enable{HistoryEnabled};
    if (entry >= 1 && entry < PageList().PageCount() && entry != CurrentPage())
        Navigate(run, entry);
    // The entry is popped only when the window stands on it and it is still last. A deferred move
    // leaves it in place, and an entry equal to the current page is popped without any move.
    if (CurrentPage() == entry && !History.empty() && History.back() == entry)
        History.pop_back();
}

void TWorkForm::ReportError(TActionEval* run, int code, const std::string& text) {
    // A running action reports the error itself; without one, as on a timer-driven slide, only the
    // LastError text is set.
    if (run) {
        run->ReportActionError(code, text);
        return;
    }
    VarStore.SetLastErrorText(ActionErrorMessage(code, text, 0));
}

void TWorkForm::StartSlideShow(TActionEval& run) {
    // The second parameter is the interval in ms: 2000 when it is not a number, and never below
    // 100, so "50" gives 100.
    const int interval = std::max(100, IntegerOf(run.Param(2), 2000));
    const bool loop = SameTextLocale(Trim(run.Param(3)), "Loop");
    // A show already running stops first and may run its end label; if that stopped the run, no
    // new show starts.
    StopSlideShow(&run);
    if (run.Stopped())
        return;
    TSlideShowRec show;
    show.Loop = loop;
    show.EndLabel = run.Param(4);
    // "All" takes every page from 1 upward in order; anything else is a '|'-separated list of page
    // names.
    if (SameTextLocale(Trim(run.Param(1)), "All")) {
        for (int i = 1; i < PageList().PageCount(); ++i)
            show.Pages.push_back(PageList().Page(i)->Name());
    } else {
        const std::string& list = run.Param(1);
        // The <= keeps a final empty piece, so "A|" yields A and an empty name, and an empty list
        // yields one empty name.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find('|', start);
            if (end == std::string::npos)
                end = list.size();
            show.Pages.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    SlideShow = std::move(show);
    SlideshowTimer.setInterval(interval);
    if (!ShowSlide(0, &run)) {
        StopSlideShow(nullptr);
        return;
    }
    // The first page's actions may already have stopped the show, leaving no record.
    if (SlideShow) {
        SlideShow->Running = true;
        SlideshowTimer.start();
    }
}

bool TWorkForm::ShowSlide(int position, TActionEval* run) {
    if (!SlideShow || position < 0 || position >= int(SlideShow->Pages.size()))
        return false;
    // The name is copied because ChangePage runs actions that may reset SlideShow.
    const std::string name = SlideShow->Pages[size_t(position)];
    const int page = PageList().IndexOfPage(name);
    if (page < 1) {
        ReportError(run, kErrNoSuchPage, name);
        return false;
    }
    if (page != CurrentPage())
        ChangePage(page, true);
    return true;
}

void TWorkForm::SlideshowTimerTimer() {
    // The timer is restarted only after the next page has shown, so a slow page change never lets
    // ticks pile up.
    SlideshowTimer.stop();
    if (!SlideShow || !SlideShow->Running)
        return;
    int position = SlideShow->Position + 1;
    const int count = static_cast<int>(SlideShow->Pages.size());
    // With Loop, three pages at position 2 wrap to position 0. Without it the show stops, and
    // since it was running its end label runs.
    if (SlideShow->Loop && position >= count)
        position = 0;
    if (position >= count) {
        StopSlideShow(nullptr);
        return;
    }
    SlideShow->Position = position;
    // A page's actions may stop or restart the show while it changes page.
    const TSlideShowRec* before = &*SlideShow;
    if (ShowSlide(position, nullptr) && SlideShow && &*SlideShow == before && SlideShow->Running)
        SlideshowTimer.start();
}

void TWorkForm::PauseSlideShow() {
    if (!SlideShow)
        return;
    // Pausing a running show stops its timer. Pausing a paused one resumes it by advancing to the
    // next slide at once instead of waiting an interval.
    if (SlideShow->Running) {
        SlideShow->Running = false;
        SlideshowTimer.stop();
        return;
    }
    SlideShow->Running = true;
    SlideshowTimerTimer();
}

void TWorkForm::StopSlideShow(TActionEval* run) {
    SlideshowTimer.stop();
    if (!SlideShow)
        return;
    // The end label is read before the record goes, and only a running show has one to run.
    const std::string label = SlideShow->Running ? SlideShow->EndLabel : std::string();
    SlideShow.reset();
    // No end label runs once the window is shutting down.
    if (label.empty() || Shutdown)
        return;
    // A failed RunSubroutine is reported as no such subroutine, through the run when there is one.
    if (!ActionEngine.RunSubroutine(label, 0))
        ReportError(run, kErrNoSuchSubroutine, label);
}

void TWorkForm::ExitCommand(TActionEval& run) {
    // The box appears only when a title or text is given. Any answer but the first button
    // (LanguageText 802) cancels the exit.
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
    // Cuts at the last backslash, slash or colon, so "dir\file" gives "file"; with no separator
    // the whole text is the name.
    const size_t cut = file.find_last_of("\\/:");
    const std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
    if (cut != std::string::npos) {
        // A name with a folder part is first tried as given, mapped to a host path.
        const std::string direct = MapToHostPath(file);
        if (fs::is_regular_file(direct, ec))
            return direct;
    }
    const std::string beside = MapToHostPath(Store.PubFolder() + name);
    // Skipped when the store has no publication folder.
    if (!Store.PubFolder().empty() && fs::is_regular_file(beside, ec))
        return beside;
    const char* path = std::getenv("PATH");
    // PATH is split at ':' and empty pieces are skipped, so "/usr/bin::/bin" tries /usr/bin, then
    // /bin.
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
    // LastError is cleared first, so a successful chain leaves it empty; a missing file sets it
    // and nothing closes.
    VarStore.SetLastErrorText("");
    const std::string found = FindChainedFile(file);
    if (found.empty()) {
        VarStore.SetLastErrorText("File not found!");
        return;
    }
    // Options are found as substrings of the upper-cased second parameter, so "ClearVars
    // CloseWindows" sets both.
    const std::string options = AnsiUpperCase(run.Param(2));
    // ChainClosesWindows holds only for the length of the Chain call.
    ChainClosesWindows = options.find("CLOSEWINDOWS") != std::string::npos;
    Chain(found, options.find("CLEARVARS") != std::string::npos);
    ChainClosesWindows = false;
}

bool TWorkForm::Chain(const std::string& hostPath, bool clearVars) {
    // Chaining stays true for the whole call, and the guard clears it on every return.
    Chaining = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{Chaining};
    // When the close query refuses, nothing changes and false is returned.
    if (!CloseQuery())
        return false;
    CloseAccepted();
    // The page-change handler is detached while the pages are cleared and reattached once the
    // store has closed.
    Pages->OnPageChange = nullptr;
    Pages->ClearPages();
    CurrentSurface = nullptr;
    if (clearVars)
        VarStore.ClearAll();
    if (Hooks.Destroying)
        Hooks.Destroying();
    // The next publication may use the same names for other pictures.
    PictureCache().ClearPictureCache();
    Store.CloseStore(true);
    Pages->OnPageChange = [this](int index, bool& allow) { PageListPageChange(index, allow); };
    History.clear();
    SlideShow.reset();
    // The window's life flags return to their starting state before Create, as on a first start.
    Shutdown = StartupDone = StartPageShown = false;
    FirstPaintPending = true;
    const int code = Create(hostPath);
    // A nonzero code ends the program: kRefused exits with 0, and any other code, kHandedOver
    // included, exits with 1.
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
    // On success the pages show and the start page runs its actions at once.
    FirstPaint();
    return true;
}

} // namespace qv
