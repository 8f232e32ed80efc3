// What the popups ask of the main window: where its page area lies, the
// publication's dialog font and pointer, and the page transitions for the
// picture popup. It tells the window when popups open and close, for the
// idle handling that waits while one is open.
#pragma once

#include "dialogs/PopUpHost.h"

#include <QObject>

namespace qv {

class TActionEngine;
class TQVPageList;
struct TPublicationCursors;
struct TPublicationModel;

class TWindowPopUps : public QObject, public IPopUpHost {
    Q_OBJECT

public:
    // `window` owns the popups.
    TWindowPopUps(QWidget& window, const TQVPageList& pages, const TPublicationModel& model,
                  const TPublicationCursors& cursors)
        : Window(window), Pages(pages), Model(model), Cursors(cursors) {}

    void RegisterCommands(TActionEngine& engine);

    QWidget* Owner() override;
    QRect PageArea() override;
    QFont DialogFont() override;
    bool MouseExit() override;
    QCursor AppCursor() override;
    void SetIdleHandling(bool enabled) override;
    bool PlayEffect(QWidget* host, const QImage& before, const QImage& after, const QString& effect,
                    const QString& speed, const QRegion& region) override;

signals:
    // A popup opened or closed; `open` popups are open now.
    void openPopUpsChanged(int open);

private:
    QWidget& Window;
    const TQVPageList& Pages;
    const TPublicationModel& Model;
    const TPublicationCursors& Cursors;
    // Popups open now: one may open from an action that runs inside another.
    int OpenPopups = 0;
};

} // namespace qv
