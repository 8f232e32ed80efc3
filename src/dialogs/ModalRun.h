// Running a box modally through the window's one event pump.
#pragma once

class QDialog;

namespace qv {

// Modal until answered, as QDialog::exec() is: the box ends when it hides,
// which done() does. The wait goes through the running window's pump, so
// that it ends with the publication; without a window a local loop waits.
int RunModal(QDialog& box);

} // namespace qv
