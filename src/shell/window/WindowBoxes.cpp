/*
 * Shows the main window's query, error and password boxes, building each request from the
 * publication model and store, and parenting it to the window only once the window is visible.
 */
#include "shell/window/WindowBoxes.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/QueryForm.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"

#include <QWidget>

namespace qv {

// A box opened before the window shows stands on its own.
QWidget* TWindowBoxes::Owner() const {
    return Window.isVisible() ? &Window : nullptr;
}

int TWindowBoxes::Ask(const std::string& title, const std::string& text,
                      std::vector<std::string> buttons, const std::string& pictureName) {
    const TQueryRequest request =
        DialogRequest(Model, Store, title, text, std::move(buttons), pictureName);
    return ShowQueryForm(Owner(), request);
}

void TWindowBoxes::ShowError(const std::string& text) {
    // Errors carry the publication's title and one OK button; ShowLastError differs only by the
    // language's error title. The pressed button is ignored.
    Ask(Model.Settings.Title, text, {Model.LanguageText(kTextOk)}, Model.Settings.AlertBoxImage);
}

void TWindowBoxes::ShowLastError(const std::string& text) {
    Ask(Model.LanguageText(kTextErrorTitle), text, {Model.LanguageText(kTextOk)},
        Model.Settings.AlertBoxImage);
}

TPasswordResult TWindowBoxes::ShowPasswordEntry(const std::string& expected) {
    return qv::ShowPasswordEntry(Owner(), Model, Store, expected);
}

} // namespace qv
