// The popup commands of action scripts: Balloon, StickyNote, PopUpImage,
// Menu and MenuEx. Each shows its popup over the main window and returns
// once it has gone; at most one popup of each kind shows at a time.
#pragma once

namespace qv {

class IPopUpHost;
class TActionEngine;

void RegisterPopUpCommands(TActionEngine& engine, IPopUpHost& host);

} // namespace qv
