// The bases of the objects whose players do not exist yet: the web browser,
// the media player and Flash.
#pragma once

#include <string>
#include <vector>

#include "objects/QuarvelObj.h"

namespace qv {

// Media player, web browser and Flash: they keep their settings and paint
// the note of what they need until their players exist.
class TPlaceholderObj : public TQuarvelObj {
    Q_OBJECT

public:
    TPlaceholderObj(TObjectType objType, TObjectContext* context, QWidget* parent);
    std::string FileName;
    QString Note() const;
    bool SetFileName(const std::string& file) override;
    // The commands of the player's family ("MediaPlayerPlay", "BrowserGoTo",
    // "FlashPlay" …) by command id, with the parameters after the object's
    // name. Until the players exist there is nothing for them to act on.
    virtual void PlayerCommand(int /*command*/, const std::vector<std::string>& /*params*/) {}
    // The player's control exists (only while the page is shown).
    virtual bool HasControl() const { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The media player and Flash play a file, once or in a loop, and run an
// action when it is done or cancelled.
class TPlayerPlaceholder : public TPlaceholderObj {
    Q_OBJECT

public:
    using TPlaceholderObj::TPlaceholderObj;
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    std::string DoneAction, CancelAction;
    bool Loop = false;
};

} // namespace qv
