/*
 * Shows a box modally and waits through the current pump until it hides.
 */
#include "dialogs/ModalRun.h"

#include "script/qt/PlainEventPump.h"

#include <QDialog>

namespace qv {

int RunModal(QDialog& box) {
    box.setAttribute(Qt::WA_ShowModal, true);
    box.setResult(0);
    box.show();
    // A wait that ends early closes the box with answer 0.
    if (!CurrentPump().WaitUntil([&box] { return !box.isVisible(); }, false))
        box.done(0);
    return box.result();
}

} // namespace qv
