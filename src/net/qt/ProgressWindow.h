// The progress window (`TMailProgressForm`): a prompt, a bar or a
// byte count, and a Cancel button; centred, on top, at most one at a time.
// Its close box does not close it but counts as Cancel. Mail sending shares
// it.
#pragma once

#include "net/NetCommands.h"
#include "store/Definition.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

class TProgressForm : public QDialog {
    Q_OBJECT

public:
    // `font`: the publication's dialog font, when it sets one; the prompt is
    // bold when that font is "MS Sans Serif".
    TProgressForm(const std::string& caption, const std::string& message,
                  const std::string& cancelCaption, bool showBar, int maximum,
                  const std::optional<QFont>& font = std::nullopt);

    // A negative value hides the bar and shows "n,nnn bytes"; false once
    // cancelled.
    bool UpdateProgress(int64_t value);
    bool Cancelled() const { return CancelPressed; }

    QLabel* Prompt = nullptr;
    QLabel* ByteCount = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape counts as Cancel too

private:
    void Layout();
    bool CancelPressed = false;
};

// "1,234,567 bytes".
std::string ByteCountText(int64_t bytes);

// ShowProgressWindow, UpdateProgress and CloseProgressWindow over the one
// window of the process.
class TProgressWindow : public IProgressWindow {
public:
    // The window takes the dialog font of `model` ("CUSTOMFONTNAME=" and the
    // rest) as each show finds it; null: the default font.
    explicit TProgressWindow(const TPublicationModel* model = nullptr) : Model(model) {}
    ~TProgressWindow() override { Close(); }
    void Show(const std::string& caption, const std::string& message,
              const std::string& cancelCaption, bool showBar, int maximum) override;
    bool Update(int64_t value) override;
    void Close() override;
    TProgressForm* Form() const { return Window.data(); }

private:
    const TPublicationModel* Model;
    QPointer<TProgressForm> Window;
};

} // namespace qv
