/*
 * Shows the print dialog, answered first by an installed responder, else refused on a headless
 * platform with a message on stderr, else by a modal QPrintDialog run through RunModal. The
 * responder lives in a function-local TServiceSlot, whose Install swaps the slot that
 * SetPrintDialogResponder fills.
 */
#include "dialogs/PrintDialog.h"

#include "common/ServiceSlot.h"
#include "dialogs/ModalRun.h"
#include "platform/qt/Headless.h"

#include <QPrintDialog>
#include <QPrinter>
#include <cstdio>
#include <utility>

namespace qv {

namespace {

TServiceSlot<TPrintDialogResponder>& ResponderSlot() {
    static TServiceSlot<TPrintDialogResponder> slot;
    return slot;
}

} // namespace

void SetPrintDialogResponder(TPrintDialogResponder responder) {
    ResponderSlot().Get() = std::move(responder);
}

TPrintDialogResponder* InstallPrintDialogResponder(TPrintDialogResponder* responder) {
    return ResponderSlot().Install(responder);
}

bool ShowPrintDialog(QWidget* parent, QPrinter& printer) {
    // An empty std::function converts to false, so the user answers whenever no responder is set.
    if (const TPrintDialogResponder& responder = ResponderSlot().Get())
        return responder(printer);
    if (HeadlessPlatform()) {
        std::fprintf(stderr, "print dialog: nobody can answer here; nothing printed\n");
        return false;
    }
    QPrintDialog box(&printer, parent);
    return RunModal(box) == QDialog::Accepted;
}

} // namespace qv
