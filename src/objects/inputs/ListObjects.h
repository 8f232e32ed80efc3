// List boxes and combo boxes: items from the text, one a line, and the
// chosen item's text or number in the bound variable.
#pragma once

#include "objects/inputs/HostingObj.h"

class QComboBox;
class QListWidget;

namespace qv {

// List and combo boxes share their items and their value.
class TQuarvelListObj : public THostingObj {
    Q_OBJECT

public:
    using THostingObj::THostingObj;
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    int VariableType = 0; // 0 the item text, 1 the 1-based number
    bool Sorted = false;
    std::string ChangeAction;
    // The items as shown, from Txt with variables substituted (or as
    // written, before the publication is initialised).
    std::vector<std::string> Items(bool substitute = true) const;
    TCursorKind CursorKind() const override { return kHotspotCursor; }

protected:
    void Init() override;
    void TextVarChanged() override { Rebuild(); }
    virtual void Rebuild() = 0;
};

class TQuarvelListBox : public TQuarvelListObj {
    Q_OBJECT

public:
    TQuarvelListBox(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    bool MultiSelect = false;
    std::string DblClickAction;
    QListWidget* List() const { return ListWidget; }

protected:
    void Loaded() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void Rebuild() override;

private:
    void Fill(bool substitute);
    std::string SelectionValue() const;
    void UserSelected();
    QListWidget* ListWidget;
    bool Taking = false;
};

class TSpecialComboBox;

class TQuarvelComboBox : public TQuarvelListObj {
    Q_OBJECT

public:
    TQuarvelComboBox(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    bool UseXPTheme = false;
    QComboBox* Combo() const;

protected:
    void VarChanged(const std::string& name, const std::string& value) override;
    void Rebuild() override;
    void PlaceInner() override;

private:
    void UserSelected();
    TSpecialComboBox* ComboWidget;
    bool Taking = false;
};

} // namespace qv
