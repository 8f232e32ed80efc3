// The media player object.
#pragma once

#include "objects/players/Placeholder.h"

namespace qv {

// A media player's settings: click and play actions, picture style and whether controls show; it
// paints only the placeholder note.
class TQuarvelMediaPlayer : public TPlayerPlaceholder {
    Q_OBJECT

public:
    TQuarvelMediaPlayer(TObjectContext* context, QWidget* parent)
        : TPlayerPlaceholder(kObjTypeMediaPlayer, context, parent) {}
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    std::string PlayAction;
    uint8_t PaintMode = 1; // stretched
    // Controls show unless the definition turns them off.
    bool ShowControls = true;

protected:
};

} // namespace qv
