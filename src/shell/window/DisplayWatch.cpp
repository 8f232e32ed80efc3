/*
 * Merges screen signals into one displayChanged: each screen event restarts a single-shot,
 * zero-interval timer, so a burst handled in one pass of the event loop fires it once.
 */
#include "shell/window/DisplayWatch.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv {

TDisplayWatch::TDisplayWatch(QObject* parent) : QObject(parent) {
    Coalesce.setSingleShot(true);
    Coalesce.setInterval(0);
    connect(&Coalesce, &QTimer::timeout, this, &TDisplayWatch::displayChanged);
    auto changedNow = [this] { Coalesce.start(); };
    // A new screen's geometry is watched too, before the change is told.
    connect(qApp, &QGuiApplication::screenAdded, this, [this, changedNow](QScreen* screen) {
        Watch(screen);
        changedNow();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changedNow);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changedNow);
    for (QScreen* screen : QGuiApplication::screens())
        Watch(screen);
}

void TDisplayWatch::Watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { Coalesce.start(); });
}

} // namespace qv
