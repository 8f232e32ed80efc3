/*
 * Serves the popup commands with what they need from the main window: the form as owner, the page
 * list's global rectangle, the dialog font, the cursor and transitions. It also counts open popups
 * to hold the return after inactivity while any is open.
 */
#include "shell/window/PopupHost.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/PopupCommands.h"
#include "dialogs/QueryForm.h"
#include "shell/pages/QVPageList.h"
#include "shell/transitions/TransitionPlayer.h"
#include "shell/window/WorkForm.h"

#include <algorithm>

namespace qv {

void TPopupHost::RegisterCommands(TActionEngine& engine) {
    RegisterPopupCommands(engine, *this);
}

QWidget* TPopupHost::Owner() {
    return &Form;
}

QRect TPopupHost::PageArea() {
    const TQVPageList& pages = Form.PageList();
    return {pages.mapToGlobal(QPoint(0, 0)), pages.size()};
}

QFont TPopupHost::DialogFont() {
    return PublicationDialogFont(Form.Definition()).value_or(DefaultDialogFont());
}

bool TPopupHost::MouseExit() {
    return Form.Definition().Settings.MouseExit;
}

QCursor TPopupHost::AppCursor() {
    return Form.Cursors().App;
}

void TPopupHost::SetIdleHandling(bool enabled) {
    // Each disable adds one and each enable removes one, never below zero: with two popups open
    // the count is 2, and the return stays off until both have enabled it again.
    OpenPopups = std::max(0, OpenPopups + (enabled ? -1 : 1));
    Form.Actions().SetReturnEnabled(OpenPopups == 0);
}

bool TPopupHost::PlayEffect(QWidget* host, const QImage& before, const QImage& after,
                            const QString& effect, const QString& speed, const QRegion& region) {
    TTransitionRequest request;
    request.Host = host;
    request.Area = host->rect();
    request.Old = before;
    request.New = after;
    request.Speed = speed;
    request.Name = effect;
    request.Region = region;
    return RenderTransition(request);
}

} // namespace qv
