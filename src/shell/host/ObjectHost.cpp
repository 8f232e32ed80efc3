#include "shell/host/ObjectHost.h"

#include "platform/qt/AnsiText.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "shell/transitions/TransitionPlayer.h"
#include "shell/window/WorkForm.h"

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
    if (!RenderTransition(request))
        DrawChangeAtOnce(surface, rect);
}

} // namespace

TObjectHost::TObjectHost(TWorkForm& form) : Form(form) {
    Commands.Find = [this](std::string_view name, TObjectPlace& place) -> TQuarvelObj* {
        QWidget* surface = nullptr;
        if (TQuarvelObj* found = Form.Objects().FindInFloating(name, &surface)) {
            place = {surface, true};
            return found;
        }
        TQuarvelObj* found = Form.FindObject(name);
        if (found)
            place = {SurfaceOf(found), false};
        return found;
    };
    Commands.PageOrigin = [](const QWidget* surface) {
        const auto* page = qobject_cast<const TQuarvelBackground*>(surface);
        return page ? page->PageArea.topLeft() : QPoint();
    };
    Commands.PlayTransition = PlayObjectTransition;
    Commands.Activate = [](QWidget* surface) {
        if (surface && surface->window())
            surface->window()->activateWindow();
    };
    // Articles on a page not shown bring their page up first; the master
    // page is never navigated to.
    Commands.ShowPageOf = [this](TActionEval& run, QWidget* surface) {
        const TQVPageList& pages = Form.PageList();
        for (int i = 1; i < pages.PageCount(); ++i)
            if (pages.Page(i)->Surface() == surface) {
                if (i != pages.PageIndex())
                    Form.PageControl().Navigate(run, i);
                return;
            }
    };
}

void TObjectHost::RegisterCommands(TActionEngine& engine) {
    RegisterObjectCommands(engine, Commands);
}

} // namespace qv
