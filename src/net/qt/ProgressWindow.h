// The progress window (`TMailProgressForm`): a prompt, a bar or a
// byte count, and a Cancel button; centred, on top, at most one at a time.
// Its close box does not close it but counts as Cancel. Mail sending shares
// it.
#pragma once

#include "net/NetCommands.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <functional>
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
    // The publication's dialog font ("CUSTOMFONTNAME=" and the rest).
    std::function<std::optional<QFont>()> DialogFont;

    ~TProgressWindow() override { Close(); }
    void Show(const std::string& caption, const std::string& message,
              const std::string& cancelCaption, bool showBar, int maximum) override;
    bool Update(int64_t value) override;
    void Close() override;
    TProgressForm* Form() const { return Window.data(); }

private:
    QPointer<TProgressForm> Window;
};

} // namespace qv
