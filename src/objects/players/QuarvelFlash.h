// The Flash object.
#pragma once

#include "objects/players/Placeholder.h"

namespace qv {

// Holds a Flash movie's settings from its definition keys; until a player exists it only paints
// the placeholder note.
class TQuarvelFlash : public TPlayerPlaceholder {
    Q_OBJECT

public:
    TQuarvelFlash(TObjectContext* context, QWidget* parent)
        : TPlayerPlaceholder(kObjTypeFlash, context, parent) {}
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    int ScaleMode = 0;
    bool AutoStart = true, AutoRewind = true, UseFlashLoopSettings = false;
    // AllowScriptAccess starts true, which ENHSECURITY= reads back as "No".
    bool UseBackgroundColor = false, AllowContextMenu = false, AllowScriptAccess = true;
    std::string LoadedAction;

protected:
};

} // namespace qv
