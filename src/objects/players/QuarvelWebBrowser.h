// The web browser object: its address, its navigation and download actions
// and the variables it writes.
#pragma once

#include "objects/players/Placeholder.h"

namespace qv {

class TQuarvelWebBrowser : public TPlaceholderObj {
    Q_OBJECT

public:
    TQuarvelWebBrowser(TObjectContext* context, QWidget* parent)
        : TPlaceholderObj(kObjTypeWebBrowser, context, parent) {}
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    std::string DefaultURL;
    std::string BeforeAction, AfterAction, DownloadBeginAction, DownloadCompleteAction;
    // The variables the browser writes: status text, title and address.
    std::string StatusVarName, TitleVarName, URLVarName;
    bool HideScrollBars = false, AllowContextMenu = true, SilentMode = false;
    bool TrapPopupWindows = false, ShowToolBar = false, ShowStatusBar = false;
    bool EnhancedSecurity = true;
    // The address shown: the last one navigated to, or the start address.
    const std::string& Address() const { return FileName.empty() ? DefaultURL : FileName; }
    void PlayerCommand(int command, const std::vector<std::string>& params) override;

protected:
};

} // namespace qv
