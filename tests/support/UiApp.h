// The one QApplication of a ui test program, made on first use.
#pragma once

#include <QApplication>

namespace qvtest {

inline QApplication& UiApp() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        // Tests close windows without an event loop to end.
        made->setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *app;
}

} // namespace qvtest
