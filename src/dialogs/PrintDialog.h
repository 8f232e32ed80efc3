// The system print dialog, through which the printing commands let the user
// choose the printer, the copies and the pages' orientation.
#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace qv {

// Shows the print dialog for `printer` (its settings are the dialog's
// starting point and take the user's choices); true when confirmed. On a
// platform without a screen nobody could confirm it, so it answers false
// unless a responder answers instead.
bool ShowPrintDialog(QWidget* parent, QPrinter& printer);

// Answers print dialogs instead of the user (tests, headless runs); it may
// change the printer as the user would. An empty function lets the user
// answer again. A function, not an interface: it is a test seam, and tests
// answer with a lambda in one line.
using TPrintDialogResponder = std::function<bool(QPrinter&)>;
void SetPrintDialogResponder(TPrintDialogResponder responder);
// Makes `responder` the slot that SetPrintDialogResponder fills (null: a
// default slot) and returns the one that was current.
TPrintDialogResponder* InstallPrintDialogResponder(TPrintDialogResponder* responder);

} // namespace qv
