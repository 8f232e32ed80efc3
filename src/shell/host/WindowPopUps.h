// What the popups ask of the main window: where its page area lies, the
// publication's dialog font and pointer, holding its idle handling, and the
// page transitions for the picture popup.
#pragma once

#include "dialogs/PopUpHost.h"

namespace qv {

class TActionEngine;
class TWorkForm;

class TWindowPopUps : public IPopUpHost {
public:
    explicit TWindowPopUps(TWorkForm& form) : Form(form) {}

    void RegisterCommands(TActionEngine& engine);

    QWidget* Owner() override;
    QRect PageArea() override;
    QFont DialogFont() override;
    bool MouseExit() override;
    QCursor AppCursor() override;
    void SetIdleHandling(bool enabled) override;
    bool PlayEffect(QWidget* host, const QImage& before, const QImage& after, const QString& effect,
                    const QString& speed, const QRegion& region) override;

private:
    TWorkForm& Form;
    // Popups open now: one may open from an action that runs inside another.
    int OpenPopups = 0;
};

} // namespace qv
