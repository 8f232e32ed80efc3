/*
 * Answers the popups' questions from the main window. Placement comes from the page list, the font
 * and pointer come from the publication model and cursors, and effects go through the transition
 * renderer. SetIdleHandling keeps a count of open popups and signals each change.
 */
#include "shell/host/WindowPopUps.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/PopUpCommands.h"
#include "dialogs/QueryForm.h"
#include "shell/pages/QVPageList.h"
#include "shell/transitions/TransitionPlayer.h"
#include "shell/window/PublicationCursors.h"
#include "store/Definition.h"

#include <algorithm>

namespace qv {

void TWindowPopUps::RegisterCommands(TActionEngine& engine) {
    RegisterPopUpCommands(engine, *this);
}

QWidget* TWindowPopUps::Owner() {
    return &Window;
}

QRect TWindowPopUps::PageArea() {
    // The page list's top-left on screen together with its size, giving popups a rectangle in
    // global coordinates.
    return {Pages.mapToGlobal(QPoint(0, 0)), Pages.size()};
}

QFont TWindowPopUps::DialogFont() {
    // The publication's own dialog font when it sets one, else the default one.
    return PublicationDialogFont(Model).value_or(DefaultDialogFont());
}

bool TWindowPopUps::MouseExit() {
    return Model.Settings.MouseExit;
}

QCursor TWindowPopUps::AppCursor() {
    return Cursors.App;
}

void TWindowPopUps::SetIdleHandling(bool enabled) {
    // Disabling idle handling counts a popup opening (+1), and enabling counts one closing (-1).
    // The max keeps an unmatched close from pushing the count below 0.
    OpenPopups = std::max(0, OpenPopups + (enabled ? -1 : 1));
    emit openPopUpsChanged(OpenPopups);
}

bool TWindowPopUps::PlayEffect(QWidget* host, const QImage& before, const QImage& after,
                               const QString& effect, const QString& speed, const QRegion& region) {
    TTransitionRequest request;
    request.Host = host;
    // The effect covers the host's whole rectangle in its own coordinates.
    request.Area = host->rect();
    request.Old = before;
    request.New = after;
    request.Speed = speed;
    request.Name = effect;
    request.Region = region;
    return RenderTransition(request);
}

} // namespace qv
