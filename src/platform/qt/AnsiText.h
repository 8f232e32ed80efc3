// Publication text is 8-bit (Windows-1252); Qt's is Unicode.
#pragma once

#include "common/CodePage.h"

#include <QString>
#include <string>
#include <string_view>

namespace qv {

inline QString FromAnsi(std::string_view text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

inline std::string ToAnsi(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

} // namespace qv
