// Publication text is 8-bit (Windows-1252); Qt's is Unicode.
#pragma once

#include "common/CodePage.h"

#include <QString>
#include <string>

namespace qv {

inline QString FromAnsi(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

} // namespace qv
