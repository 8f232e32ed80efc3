// List boxes and combo boxes: items from the text, one a line, and the
// chosen item's text or number in the bound variable.
#pragma once

#include "objects/inputs/HostingObj.h"

class QComboBox;
class QListWidget;

namespace qv {

// List and combo boxes share their items and their value.
class TListObj : public THostingObj {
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

    // The items as the list holds them now; scripts change them one by one.
    // Indexes are 0-based here. Once a script changed the items, they no
    // longer follow the variables of the text.
    virtual int ItemCount() const = 0;
    virtual std::string ItemText(int index) const = 0;
    // Inserts before `index` (at the end when it is the count); a list that
    // keeps itself sorted puts the item in its place instead.
    void AddItem(int index, const std::string& text);
    void DeleteItem(int index);
    void ClearItems();
    void ChangeItem(int index, const std::string& text);
    void MoveItem(int from, int to);
    void ReplaceItems(const std::vector<std::string>& items);
    // Sorts once, without case.
    void SortItems();
    // Keeps the list sorted from now on (sorting it now), or stops.
    void KeepSorted(bool sorted);
    // The items joined with "|".
    std::string JoinedItems() const;
    // The 0-based index of the first item equal to `text` without case; -1.
    int FindItem(const std::string& text) const;

protected:
    void Init() override;
    void TextVarChanged() override {
        if (!ScriptItems)
            Rebuild();
    }
    virtual void Rebuild() = 0;
    // The widget's side of the item changes.
    virtual void InsertRow(int index, const QString& text) = 0;
    virtual void RemoveRow(int index) = 0;
    virtual void ClearRows() = 0;
    virtual void SetRowText(int index, const QString& text) = 0;
    virtual void MoveRow(int from, int to) = 0;
    // Reorders rows: row i takes the row that was at order[i].
    virtual void ReorderRows(const std::vector<int>& order) = 0;
    // After items were added, deleted or changed (`contents`) or only
    // reordered: the selection goes to the variable without the change
    // action, and comes back from it.
    virtual void ItemsChanged(bool contents) = 0;
    // Where an item goes in a sorted list.
    int SortedPosition(const std::string& text) const;
    bool ScriptItems = false;
};

class TQuarvelListBox : public TListObj {
    Q_OBJECT

public:
    TQuarvelListBox(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    bool MultiSelect = false;
    std::string DblClickAction;
    QListWidget* List() const { return ListWidget; }
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    // Deletes every selected item of a multi-select list; single-select
    // lists keep theirs.
    void DeleteSelected();
    // The width of the widest item's text: every row takes it, so that the
    // list scrolls sideways as far as that item needs.
    int WidestItem() const;

protected:
    void InsertRow(int index, const QString& text) override;
    void RemoveRow(int index) override;
    void ClearRows() override;
    void SetRowText(int index, const QString& text) override;
    void MoveRow(int from, int to) override;
    void ReorderRows(const std::vector<int>& order) override;
    void ItemsChanged(bool contents) override;
    void Loaded() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void Rebuild() override;
    void FontChanged() override;

private:
    void Fill(bool substitute);
    // The width of the widest item's text, measured again after changes.
    // `added`: the text of an added item, the only change.
    void WidthsChanged(const QString* added = nullptr);
    mutable int Widest = -1;
    bool LayoutQueued = false;
    std::string SelectionValue() const;
    void UserSelected();
    QListWidget* ListWidget;
    bool Taking = false;
};

class TSpecialComboBox;

class TQuarvelComboBox : public TListObj {
    Q_OBJECT

public:
    TQuarvelComboBox(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    bool UseXPTheme = false;
    QComboBox* Combo() const;
    int ItemCount() const override;
    std::string ItemText(int index) const override;

protected:
    void InsertRow(int index, const QString& text) override;
    void RemoveRow(int index) override;
    void ClearRows() override;
    void SetRowText(int index, const QString& text) override;
    void MoveRow(int from, int to) override;
    void ReorderRows(const std::vector<int>& order) override;
    void ItemsChanged(bool contents) override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void Rebuild() override;
    void PlaceInner() override;

private:
    std::string CurrentValue() const;
    void UserSelected();
    TSpecialComboBox* ComboWidget;
    bool Taking = false;
};

} // namespace qv
