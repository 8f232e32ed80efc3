// Running a box modally through the window's one event pump.
#pragma once

class QDialog;

namespace qv {

// Modal until answered, as QDialog::exec() is: the box ends when it hides,
// which done() does. The wait goes through the current pump, so that it
// ends with the publication when a window runs one.
int RunModal(QDialog& box);

} // namespace qv
