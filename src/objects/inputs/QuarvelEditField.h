// Entry fields: one line or several, plain, masked, password or numbers only;
// every edit goes to the bound variable.
#pragma once

#include "objects/inputs/EditMask.h"
#include "objects/inputs/HostingObj.h"

class QLineEdit;
class QPlainTextEdit;

namespace qv {

class TQuarvelEditField : public THostingObj {
    Q_OBJECT

public:
    TQuarvelEditField(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    bool MultiLine = false, WordWrap = true, ScrollBar = true, Password = false, Number = false;
    int MaxLength = 0;
    int CharCase = 0;
    std::string EditMask;
    std::string ChangeAction;
    std::string EditText() const;
    std::string SelectedText() const override;
    // The 1-based position after the selection (or the caret).
    int CursorPosition() const;
    void SetEditText(const std::string& text);
    TCursorKind CursorKind() const override { return kCaretCursor; }

protected:
    void Loaded() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void PlaceInner() override;
    // Dropped files and text are taken only while the page is shown.
    void PageEnter() override;
    void PageExit() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UserEdited();
    QLineEdit* Line = nullptr;
    QPlainTextEdit* Lines = nullptr;
    // The mask as the inner control takes it, made once the keys are read.
    TEditMask Mask;
    bool Taking = false;
};

} // namespace qv
