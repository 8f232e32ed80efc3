#pragma once

#include <string>

namespace qv {

// A message box with one OK button. The text is 8-bit publication text with
// CR (or CR LF) line breaks. It also goes to standard error, and on a
// platform without a screen (offscreen) only there, since nobody could
// ever close the box.
void ShowRuntimeMessage(const std::string& title, const std::string& text);

} // namespace qv
