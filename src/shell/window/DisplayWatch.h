// Tells the main window when the display settings change: a screen added
// or removed, another primary screen, or a screen's resolution changed.
// One change moves several screens at once; they are told as one change,
// after the signals of that change have all arrived.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QScreen;

namespace qv {

class TDisplayWatch : public QObject {
    Q_OBJECT

public:
    explicit TDisplayWatch(std::function<void()> changed, QObject* parent = nullptr);

private:
    void Watch(QScreen* screen);

    std::function<void()> Changed;
    QTimer Coalesce;
};

} // namespace qv
