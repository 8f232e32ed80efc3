// Whether the application runs without a screen (the offscreen and minimal
// platforms of tests and headless runs), where nobody could answer a box or
// look at a viewer.
#pragma once

#include <QGuiApplication>

namespace qv {

inline bool HeadlessPlatform() {
    if (!qApp)
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

} // namespace qv
