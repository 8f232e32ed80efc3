// Tells the main window when the display settings change: a screen added
// or removed, another primary screen, or a screen's resolution changed.
// One change moves several screens at once; they are told as one change,
// after the signals of that change have all arrived.
#pragma once

#include <QObject>
#include <QTimer>

class QScreen;

namespace qv {

class TDisplayWatch : public QObject {
    Q_OBJECT

public:
    explicit TDisplayWatch(QObject* parent = nullptr);

signals:
    void displayChanged();

private:
    void Watch(QScreen* screen);

    QTimer Coalesce;
};

} // namespace qv
