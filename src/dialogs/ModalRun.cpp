#include "dialogs/ModalRun.h"

#include "script/EventPump.h"

#include <QDialog>

namespace qv {

int RunModal(QDialog& box) {
    IEventPump* pump = EventPump();
    if (!pump)
        return box.exec();
    box.setAttribute(Qt::WA_ShowModal, true);
    box.setResult(0);
    box.show();
    if (!pump->WaitUntil([&box] { return !box.isVisible(); }, false))
        box.done(0);
    return box.result();
}

} // namespace qv
