/*
 * Applies one definition key to the web browser by its numeric code, matching the named keys of
 * its property table; codes it does not handle go to ApplyCommonKey with the font keys only.
 */
#include "objects/players/WebBrowser.h"

#include "script/Vars.h"

namespace qv {

namespace {

std::string VarNameOf(const std::string& text) {
    return TVarStore::NormalizeVarName(text);
}

} // namespace

bool TQuarvelWebBrowser::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 22:
        // Both take the key's text, so Address shows it, and falls back to DefaultURL whenever
        // FileName is later emptied.
        DefaultURL = FileName = key.Text;
        return true;
    case 27:
        BeforeAction = key.Text;
        return true;
    case 607:
        AfterAction = key.Text;
        return true;
    // The browser's download actions use the enter and exit keys.
    case 100:
        DownloadBeginAction = key.Text;
        return true;
    case 101:
        DownloadCompleteAction = key.Text;
        return true;
    case 56:
        StatusVarName = VarNameOf(key.Text);
        return true;
    case 600:
        TitleVarName = VarNameOf(key.Text);
        return true;
    case 601:
        URLVarName = VarNameOf(key.Text);
        return true;
    case 104:
        HideScrollBars = key.Bool();
        return true;
    case 602:
        AllowContextMenu = key.Bool();
        return true;
    case 603:
        SilentMode = key.Bool();
        return true;
    case 604:
        TrapPopupWindows = key.Bool();
        return true;
    case 605:
        ShowToolBar = key.Bool();
        return true;
    case 606:
        ShowStatusBar = key.Bool();
        return true;
    // Unlike Flash's code 608, this is stored as given, not inverted.
    case 608:
        EnhancedSecurity = key.Bool();
        return true;
    default:
        // Player keys are never tried here, since the browser has no loop or done and cancel
        // actions.
        return ApplyCommonKey(key, kFontKeys);
    }
}

} // namespace qv
