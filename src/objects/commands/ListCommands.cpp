/*
 * Carries out the list box script commands on a list or combo box object. Each handler reads its
 * parameters from the running command and writes any result to a script variable. Item positions
 * in scripts count from 1; ItemIndex turns them into 0-based indexes and rejects any out of range,
 * and the word ALL stands for every item where a command accepts it. The handlers are given out as
 * a fixed table of command ids and functions, which the object command layer registers and calls
 * once it has found the object.
 */
#include "objects/commands/ListCommands.h"

#include "common/TextUtils.h"
#include "objects/commands/CommandValues.h"
#include "objects/inputs/ListObjects.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/Numbers.h"
#include "script/Vars.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Combo box items hold at most 255 characters.
constexpr size_t kComboItemLength = 255;

bool IsCombo(const TListObj& list) {
    return list.ObjType() == kObjTypeComboBox;
}

bool IsWord(const std::string& text, std::string_view word) {
    return SameTextLocale(Trim(text), word);
}

// Parameter 2 as a 0-based index of an item; -1 when it names none.
int ItemIndex(const TListObj& list, const std::string& text) {
    // Text that is not a number reads as 0, so words such as ALL also give -1. With 5 items, "3"
    // gives 2 and "6" gives -1.
    const int number = WholeParam(text);
    return number >= 1 && number <= list.ItemCount() ? number - 1 : -1;
}

// Splits at "|" and at line breaks (CR LF, CR or LF).
std::vector<std::string> SplitItems(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Each separator closes the current part, so "a||b" keeps an empty middle item and a
        // trailing separator adds an empty last item. CR LF counts as one break.
        if (c == '|' || c == '\r' || c == '\n') {
            parts.push_back(std::move(part));
            part.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            part += c;
        }
    }
    // The last part is pushed even when empty, so empty text yields one empty item.
    parts.push_back(std::move(part));
    return parts;
}

void GetItem(TActionEval& run, TListObj& list) {
    std::string value;
    if (IsWord(run.Param(2), "ALL"))
        value = list.JoinedItems();
    else if (const int index = ItemIndex(list, run.Param(2)); index >= 0)
        value = list.ItemText(index);
    // The variable named by parameter 3 is set even when parameter 2 names no item; it then gets
    // the empty string.
    run.Vars().SetVariable(run.Param(3), value);
}

void AddItem(TActionEval& run, TListObj& list) {
    const std::string& text = run.Param(3);
    const int index = ItemIndex(list, run.Param(2));
    // Combo boxes never split ALL text. The whole parameter, cut to kComboItemLength characters,
    // is inserted at the given item or appended.
    if (IsCombo(list)) {
        list.AddItem(index >= 0 ? index : list.ItemCount(), text.substr(0, kComboItemLength));
        return;
    }
    // A valid position inserts the new item there and pushes the old one down. It is checked
    // before the word ALL.
    if (index >= 0) {
        list.AddItem(index, text);
        return;
    }
    if (IsWord(run.Param(2), "ALL")) {
        for (const std::string& part : SplitItems(text))
            list.AddItem(list.ItemCount(), part);
        return;
    }
    list.AddItem(list.ItemCount(), text);
}

void DeleteItem(TActionEval& run, TListObj& list) {
    if (const int index = ItemIndex(list, run.Param(2)); index >= 0) {
        list.DeleteItem(index);
        return;
    }
    if (IsWord(run.Param(2), "ALL")) {
        list.ClearItems();
        return;
    }
    // Only a TQuarvelListBox can drop its selection. On a combo box SELECTED does nothing, as does
    // any other word that is not recognised.
    if (IsWord(run.Param(2), "SELECTED"))
        if (auto* box = qobject_cast<TQuarvelListBox*>(&list))
            box->DeleteSelected();
}

void ChangeItem(TActionEval& run, TListObj& list) {
    if (const int index = ItemIndex(list, run.Param(2)); index >= 0)
        list.ChangeItem(index, run.Param(3));
}

void Size(TActionEval& run, TListObj& list) {
    run.Vars().SetVariable(run.Param(2), std::to_string(list.ItemCount()));
}

void FindItem(TActionEval& run, TListObj& list) {
    // Adds 1 to move the 0-based result onto the 1-based numbering scripts use.
    run.Vars().SetVariable(run.Param(3), std::to_string(list.FindItem(run.Param(2)) + 1));
}

void Sort(TActionEval& run, TListObj& list) {
    // With a value, a list box switches lasting sorted order on or off by that true or false word.
    // A combo box, or the command without a value, sorts the items once.
    if (run.ParamCount() >= 2 && !IsCombo(list))
        list.KeepSorted(IsTrueWord(Trim(run.Param(2))));
    else
        list.SortItems();
}

void MoveItem(TActionEval& run, TListObj& list) {
    const int from = ItemIndex(list, run.Param(2));
    const int to = ItemIndex(list, run.Param(3));
    // Both positions must name existing items; otherwise nothing moves.
    if (from >= 0 && to >= 0)
        list.MoveItem(from, to);
}

// The table is static, so the span returned below stays valid for the whole run.
constexpr std::pair<int, TListCommand> kHandlers[] = {
    {kCmdListBoxGetItem, GetItem},
    {kCmdListBoxAddItem, AddItem},
    {kCmdListBoxDeleteItem, DeleteItem},
    {kCmdListBoxChangeItem, ChangeItem},
    {kCmdListBoxSize, Size},
    {kCmdListBoxFindItem, FindItem},
    {kCmdListBoxSort, Sort},
    {kCmdListBoxMoveItem, MoveItem},
};

} // namespace

std::span<const std::pair<int, TListCommand>> ListCommandHandlers() {
    return kHandlers;
}

} // namespace qv
