/*
 * Declares the web browser's stored keys and its one command check. The file key sets both the
 * start address and the current one, the three variable-name keys are normalised by the variable
 * store before they are kept, and the font keys join the browser's own keys on top of the base
 * object's table. Commands do nothing except report an error when printing is asked for while no
 * control exists.
 */
#include "objects/players/QuarvelWebBrowser.h"

#include "script/CommandIds.h"
#include "script/Vars.h"

namespace qv {

namespace {

// Keeps a variable name in the form the variable store's NormalizeVarName gives it, so every
// setter below stores names the same way.
std::string VarNameOf(const std::string& text) {
    return TVarStore::NormalizeVarName(text);
}

} // namespace

const TPropertyTable& TQuarvelWebBrowser::ClassProperties() {
    // FILENAME= writes DefaultURL and FileName alike but reads back only DefaultURL, so a later
    // change to FileName, such as one through SetFileName, is not what gets saved.
    static const TObjProperty kOwn[] = {
        SetterProperty<TQuarvelWebBrowser>(
            "FILENAME=", TPropertyKind::Text,
            [](TQuarvelWebBrowser& o, const TKeyValue& v) { o.DefaultURL = o.FileName = v.Text; },
            [](const TQuarvelWebBrowser& o) { return o.DefaultURL; }),
        TextField<&TQuarvelWebBrowser::BeforeAction>("OBJACTION="),
        TextField<&TQuarvelWebBrowser::AfterAction>("NAVCOMPACTION="),
        // The browser's download actions use the enter and exit keys.
        TextField<&TQuarvelWebBrowser::DownloadBeginAction>("OBJENTERACTION="),
        TextField<&TQuarvelWebBrowser::DownloadCompleteAction>("OBJEXITACTION="),
        // The variables it writes; VARNAME= names the status text's.
        SetterProperty<TQuarvelWebBrowser>(
            "VARNAME=", TPropertyKind::Text,
            [](TQuarvelWebBrowser& o, const TKeyValue& v) { o.StatusVarName = VarNameOf(v.Text); },
            [](const TQuarvelWebBrowser& o) { return o.StatusVarName; }),
        SetterProperty<TQuarvelWebBrowser>(
            "TITLEVARNAME=", TPropertyKind::Text,
            [](TQuarvelWebBrowser& o, const TKeyValue& v) { o.TitleVarName = VarNameOf(v.Text); },
            [](const TQuarvelWebBrowser& o) { return o.TitleVarName; }),
        SetterProperty<TQuarvelWebBrowser>(
            "URLVARNAME=", TPropertyKind::Text,
            [](TQuarvelWebBrowser& o, const TKeyValue& v) { o.URLVarName = VarNameOf(v.Text); },
            [](const TQuarvelWebBrowser& o) { return o.URLVarName; }),
        BoolField<&TQuarvelWebBrowser::HideScrollBars>("SCROLLBAR="),
        BoolField<&TQuarvelWebBrowser::AllowContextMenu>("CONTEXTMENU="),
        BoolField<&TQuarvelWebBrowser::SilentMode>("SILENTMODE="),
        BoolField<&TQuarvelWebBrowser::TrapPopupWindows>("TRAPPOPUPS="),
        BoolField<&TQuarvelWebBrowser::ShowToolBar>("SHOWTOOLBAR="),
        BoolField<&TQuarvelWebBrowser::ShowStatusBar>("SHOWSTATUSBAR="),
        BoolField<&TQuarvelWebBrowser::EnhancedSecurity>("ENHSECURITY="),
    };
    // The parent is the base object's table, not the player placeholder's: the browser has no loop
    // or done and cancel keys, and takes the font keys instead.
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {FontProperties(), kOwn});
    return table;
}

// Printing needs the browser's control, which exists only while the page
// is shown.
void TQuarvelWebBrowser::PlayerCommand(int command, const std::vector<std::string>&) {
    // Every other command is ignored, and with no context there is nowhere to report, so printing
    // then does nothing at all.
    if (command == kCmdBrowserPrint && !HasControl() && Ctx)
        Ctx->ReportError("Action requires visible object.");
}

} // namespace qv
