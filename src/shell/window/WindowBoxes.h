// TWindowBoxes: the main window's own boxes (queries, errors, the password
// form), in the publication's dialog font with its box pictures, over the
// window once it shows and on their own before.
#pragma once

#include "shell/host/WindowServices.h"

class QWidget;

namespace qv {

class TEmbeddedStore;
struct TPublicationModel;

class TWindowBoxes : public IWindowBoxes {
public:
    TWindowBoxes(const TPublicationModel& model, TEmbeddedStore& store, QWidget& window)
        : Model(model), Store(store), Window(window) {}

    int Ask(const std::string& title, const std::string& text, std::vector<std::string> buttons,
            const std::string& pictureName) override;
    void ShowError(const std::string& text) override;
    void ShowLastError(const std::string& text) override;
    TPasswordResult ShowPasswordEntry(const std::string& expected) override;

private:
    QWidget* Owner() const;

    const TPublicationModel& Model;
    TEmbeddedStore& Store;
    QWidget& Window;
};

} // namespace qv
