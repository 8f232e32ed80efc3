/*
 * Gives the object commands and objects what only the main window knows, by passing their requests
 * to the page list, navigator, store, message boxes and window state. Object show and hide effects
 * go through the Transitions callback. By default that callback hands them to the page transition
 * renderer, and when the renderer draws nothing it redraws the area at once. Progress of long
 * object work leaves as the progressed signal.
 */
#include "shell/host/ObjectHost.h"

#include "platform/qt/AnsiText.h"
#include "shell/pages/PageController.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "shell/transitions/TransitionPlayer.h"
#include "store/EmbeddedStore.h"
#include "system/FileOps.h"

namespace qv {

namespace {

// Objects shown and hidden with an effect go through the page transitions.
void PlayObjectTransition(QWidget* surface, QRect rect, const std::string& effect,
                          const std::string& speed, const QImage& before, const QImage& after) {
    TTransitionRequest request;
    request.Host = surface;
    request.Area = rect;
    request.Old = before;
    request.New = after;
    request.Speed = FromAnsi(speed);
    request.Name = FromAnsi(effect);
    // When the renderer reports it drew nothing, the changed area is drawn without animation, so
    // the object still appears or vanishes.
    if (!RenderTransition(request))
        DrawChangeAtOnce(surface, rect);
}

} // namespace

TObjectHost::TObjectHost(const TQVPageList& pages, IPageNavigator& navigator, TEmbeddedStore& store,
                         IWindowBoxes& boxes, const IWindowState& state)
    : Transitions(PlayObjectTransition), Pages(pages), Navigator(navigator), Store(store),
      Boxes(boxes), State(state) {}

void TObjectHost::RegisterCommands(TActionEngine& engine) {
    RegisterObjectCommands(engine, *this);
}

TQuarvelObj* TObjectHost::FindObject(std::string_view name, TObjectPlace& place) {
    TQuarvelObj* found = Navigator.FindObject(name);
    // `place` is written only when the object is found; otherwise the caller's value stays as it
    // was.
    if (found)
        place = {SurfaceOf(found), false};
    return found;
}

QPoint TObjectHost::PageOrigin(const QWidget* surface) const {
    const auto* page = qobject_cast<const TQuarvelBackground*>(surface);
    // A surface that is not a page background gives the origin (0,0).
    return page ? page->PageArea.topLeft() : QPoint();
}

void TObjectHost::Activate(QWidget* surface) {
    if (surface && surface->window())
        surface->window()->activateWindow();
}

// Articles on a page not shown bring their page up first; the master page is
// never navigated to.
void TObjectHost::ShowPageOf(TActionEval& run, QWidget* surface) {
    // Starting at 1 skips the master page. Navigation happens only when the matching page is not
    // already current, and a surface matching no page does nothing.
    for (int i = 1; i < Pages.PageCount(); ++i)
        if (Pages.Page(i)->Surface() == surface) {
            if (i != Pages.PageIndex())
                NavigateFrom(run, Navigator, i);
            return;
        }
}

void TObjectHost::PlayTransition(QWidget* surface, QRect rect, const std::string& effect,
                                 const std::string& speed, const QImage& before,
                                 const QImage& after) {
    // With an empty Transitions the effect is not played and nothing is drawn here.
    if (Transitions)
        Transitions(surface, rect, effect, speed, before, after);
}

// Embedded files first, then the disk: articles, text windows and
// animations read their texts and pictures through here.
bool TObjectHost::LoadFile(const std::string& file, std::string& bytes) {
    return LoadNamedFile(&Store, file, bytes).empty();
}

bool TObjectHost::Closing() const {
    return State.ShuttingDown();
}

void TObjectHost::ShowError(const std::string& text) {
    Boxes.ShowError(text);
}

void TObjectHost::ShowPageOf(QWidget* widget) {
    for (int i = 1; i < Pages.PageCount(); ++i)
        if (TQVPage* page = Pages.Page(i); page && page->Surface()->isAncestorOf(widget)) {
            Navigator.ChangePage(i, true);
            return;
        }
}

void TObjectHost::ReportProgress(int done, int total) {
    // `done` and `total` pass to listeners unchanged.
    emit progressed(done, total);
}

} // namespace qv
