// The main window's side of the object commands: where objects are found
// and what only the window knows (the page area, the pages, activation).
#pragma once

#include "objects/commands/ObjectCommands.h"

namespace qv {

class TActionEngine;
class TWorkForm;

class TObjectHost {
public:
    explicit TObjectHost(TWorkForm& form);

    void RegisterCommands(TActionEngine& engine);
    // What the commands ask of the window; the transition player plugs into
    // Commands.PlayTransition.
    TObjectCommandHost Commands;

private:
    TWorkForm& Form;
};

} // namespace qv
