/*
 * List boxes and combo boxes take their items from the object's text, one per line, optionally
 * sorted by upper-cased text. They keep a bound variable in step with what is chosen. TListObj
 * carries out the scripts' item operations through row primitives that each subclass implements on
 * its Qt control, then calls ItemsChanged so the variable follows. Taking is set around every
 * programmatic change, so the control's selection signals do not reach UserSelected and fire the
 * change action. A list box's value is its selected rows joined by CR, each as text or a 1-based
 * number; a combo box's value is its current item. Flat items are drawn by TFlatItemDelegate.
 */
#include "objects/inputs/ListObjects.h"

#include "common/TextUtils.h"
#include "objects/ObjectPainting.h"
#include "objects/inputs/WholeNumber.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

namespace qv {

namespace {

// Splits at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& text) {
    // Example: "a\r\nb\rc\n" gives {"a","b","c"}. A trailing break adds no empty item, empty text
    // gives no items, and "a\n\nb" keeps an empty middle item.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end;
        // A CR followed by an LF is consumed as one break.
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

// There is always at least one part: "" gives {""}, and "a||b" gives {"a","","b"}.
std::vector<std::string> SplitFields(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

namespace {

// Items of list boxes and of a flat combo box's list: one line of text high
// (ascent plus descent, not the ink of a capital, so that descenders and
// accents stay inside their own row),
// on the list's fill in the font colour, the chosen one in the highlight
// colours, the current one framed while keyboard navigation shows the
// focus. A list box gives every row the width of its widest item, so that
// it scrolls sideways as far as that one needs.
class TFlatItemDelegate : public QStyledItemDelegate {
public:
    // `listBox`: the list box whose rows take its widest item's width; null
    // for a combo box's list.
    TFlatItemDelegate(QObject* parent, const TQuarvelObj* owner,
                      const TQuarvelListBox* listBox = nullptr)
        : QStyledItemDelegate(parent), Owner(owner), ListBox(listBox) {}
    // The 4 extra pixels match the 2-pixel text inset on each side in paint().
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {ListBox ? ListBox->WidestItem() + 4
                        : QStyledItemDelegate::sizeHint(option, index).width(),
                option.fontMetrics.height()};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool chosen = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette& p = option.palette;
        painter->fillRect(option.rect,
                          chosen ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
        // A disabled item is grey whether or not it is chosen.
        painter->setPen(!enabled ? QColor(kShadowGrey)
                        : chosen ? p.color(QPalette::HighlightedText)
                                 : p.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        const TObjectContext* context = Owner->Context();
        // The dotted frame appears only while the context's KeyboardNavigation is set.
        if ((option.state & QStyle::State_HasFocus) && context && context->KeyboardNavigation) {
            painter->setPen(
                QPen(chosen ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text), 1,
                     Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }

private:
    const TQuarvelObj* Owner;
    const TQuarvelListBox* ListBox;
};

} // namespace

const TPropertyTable& TListObj::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TListObj::ChangeAction>("OBJACTION="),
        IntField<&TListObj::VariableType>("VARTYPE="),
        BoolField<&TListObj::Sorted>("SORTED="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {FontProperties(), HintProperties(), EnterExitProperties(),
                                       ShortcutProperties(), VarProperties(), CaptionProperties(),
                                       kOwn});
    return table;
}

void TListObj::Init() {
    // Lists have no initial value: a new publication starts them empty.
    if (Ctx && Ctx->Chained)
        PublishValue("");
    // Rebuild refills the control from the substituted text. A list box then reselects from the
    // variable, which after the line above is empty.
    Rebuild();
}

std::vector<std::string> TListObj::Items(bool substitute) const {
    // The sort is stable, so items that differ only in case keep their written order.
    std::vector<std::string> items = SplitLines(substitute && Ctx ? Ctx->Substitute(Text) : Text);
    if (Sorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const std::string& a, const std::string& b) {
                             return AnsiUpperCase(a) < AnsiUpperCase(b);
                         });
    return items;
}

// ---------------------------------------------------------------------------
// Items changed by scripts

namespace {

// Lists sort by the upper-cased text, as the original lists compare.
struct TItemKey {
    std::string Upper;
    int Row;
};

} // namespace

// Binary search for the first item whose upper-cased text is greater than the key, so a new item
// goes after items equal to it; the rows must already be sorted. Example: "APPLE","pear","Zoo"
// with "Pear" returns 2.
int TListObj::SortedPosition(const std::string& text) const {
    const std::string key = AnsiUpperCase(text);
    int low = 0, high = ItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (AnsiUpperCase(ItemText(middle)) <= key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void TListObj::AddItem(int index, const std::string& text) {
    ScriptItems = true;
    // A sorted list ignores the index. Otherwise an index out of range, such as -1, appends.
    if (Sorted)
        index = SortedPosition(text);
    else if (index < 0 || index > ItemCount())
        index = ItemCount();
    InsertRow(index, ToUnicode(text));
    ItemsChanged(true);
}

void TListObj::DeleteItem(int index) {
    // An index out of range changes nothing and leaves ScriptItems as it was.
    if (index < 0 || index >= ItemCount())
        return;
    ScriptItems = true;
    RemoveRow(index);
    ItemsChanged(true);
}

void TListObj::ClearItems() {
    ScriptItems = true;
    ClearRows();
    ItemsChanged(true);
}

void TListObj::ChangeItem(int index, const std::string& text) {
    if (index < 0 || index >= ItemCount())
        return;
    ScriptItems = true;
    SetRowText(index, ToUnicode(text));
    ItemsChanged(true);
}

void TListObj::MoveItem(int from, int to) {
    const int count = ItemCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    ScriptItems = true;
    MoveRow(from, to);
    // Only the order changed, and the selection moves with its items, so nothing needs
    // reselecting.
    ItemsChanged(false);
}

void TListObj::ReplaceItems(const std::vector<std::string>& items) {
    ScriptItems = true;
    ClearRows();
    // Rows are appended one by one and sorted once at the end, not placed one by one.
    for (const std::string& item : items)
        InsertRow(ItemCount(), ToUnicode(item));
    if (Sorted)
        SortItems();
    ItemsChanged(true);
}

// order[i] is the old row that moves to position i. Example: "b","A","c" sort as A(1), b(0), c(2),
// so order is {1,0,2}.
void TListObj::SortItems() {
    const int count = ItemCount();
    std::vector<TItemKey> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        keys.push_back({AnsiUpperCase(ItemText(i)), i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TItemKey& a, const TItemKey& b) { return a.Upper < b.Upper; });
    std::vector<int> order;
    order.reserve(keys.size());
    bool moved = false;
    for (int i = 0; i < count; ++i) {
        order.push_back(keys[size_t(i)].Row);
        moved = moved || keys[size_t(i)].Row != i;
    }
    ScriptItems = true;
    // When the rows are already in order, the reorder is skipped but ItemsChanged still runs.
    if (moved)
        ReorderRows(order);
    ItemsChanged(false);
}

void TListObj::KeepSorted(bool sorted) {
    // Turning sorting off leaves the rows in their current order.
    Sorted = sorted;
    if (sorted)
        SortItems();
}

std::string TListObj::JoinedItems() const {
    std::string joined;
    // Example: items "a","b" give "a|b"; an empty list gives "".
    for (int i = 0, count = ItemCount(); i < count; ++i) {
        if (i > 0)
            joined += '|';
        joined += ItemText(i);
    }
    return joined;
}

int TListObj::FindItem(const std::string& text) const {
    // Returns the first row whose text SameTextLocale matches, or -1 if none does.
    for (int i = 0, count = ItemCount(); i < count; ++i)
        if (SameTextLocale(ItemText(i), text))
            return i;
    return -1;
}

TQuarvelListBox::TQuarvelListBox(TObjectContext* context, QWidget* parent)
    : TListObj(kObjTypeListBox, context, parent), ListWidget(new QListWidget(this)) {
    // White is set before the control exists; the FillChanged at the end of the constructor passes
    // it on.
    FillC = Qt::white;
    ListWidget->setFrameShape(QFrame::NoFrame);
    // One line of one font each: the view lays out thousands of items without
    // measuring every one.
    ListWidget->setUniformItemSizes(true);
    // The delegate is parented to the list widget. Passing this as the list box gives every row
    // the widest item's width.
    ListWidget->setItemDelegate(new TFlatItemDelegate(ListWidget, this, this));
    AdoptInner(ListWidget);
    // itemSelectionChanged also fires for changes made in code, which is why UserSelected checks
    // Taking.
    connect(ListWidget, &QListWidget::itemSelectionChanged, this, &TQuarvelListBox::UserSelected);
    connect(ListWidget, &QListWidget::itemDoubleClicked, this, [this] {
        if (Ctx && !Ctx->IsClosing())
            FireAction(DblClickAction, kObjListDblClick);
    });
    FillChanged();
}

const TPropertyTable& TQuarvelListBox::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelListBox::DblClickAction>("DBLCLICK="),
        BoolField<&TQuarvelListBox::MultiSelect>("MULTISELECT="),
    };
    static const TPropertyTable table(staticMetaObject, &TListObj::ClassProperties(), {kOwn});
    return table;
}

void TQuarvelListBox::Loaded() {
    // The selection mode follows MULTISELECT as loaded.
    ListWidget->setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    FontChanged();
    // Filled at once with the items as written; OM_INIT substitutes them.
    Fill(false);
}

void TQuarvelListBox::Rebuild() {
    Fill(true);
}

void TQuarvelListBox::Fill(bool substitute) {
    // Widths are reset before the items go, so the next layout measures the new ones.
    WidthsChanged();
    Taking = true;
    ListWidget->clear();
    for (const std::string& item : Items(substitute))
        ListWidget->addItem(ToUnicode(item));
    Taking = false;
    // After a refill, the selection is taken again from the bound variable's value.
    if (!BoundVar.empty() && Ctx)
        VarChanged(UpperVar, Ctx->GetVariable(BoundVar));
}

std::string TQuarvelListBox::SelectionValue() const {
    // The selection model holds ranges: asking it costs the selection's
    // size, not the list's.
    std::vector<int> rows;
    // selectedIndexes comes in no guaranteed order, hence the sort. Example: rows 2 and 0 chosen
    // with VariableType 1 give "1\r3".
    for (const QModelIndex& index : ListWidget->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::string value;
    for (const int row : rows) {
        if (!value.empty())
            value += '\r';
        value += VariableType == 1 ? std::to_string(row + 1)
                                   : FromUnicode(ListWidget->item(row)->text());
    }
    return value;
}

void TQuarvelListBox::FontChanged() {
    TListObj::FontChanged();
    WidthsChanged();
}

// The widest item is known while items are only added; other changes have
// it measured again when the view next lays the items out. One layout is
// queued however many items a script changes meanwhile.
void TQuarvelListBox::WidthsChanged(const QString* added) {
    // Example: Widest 120, adding an 80-wide text returns at once, while a 150-wide text makes
    // Widest 150 and queues a layout. A removal or text change sets -1, so WidestItem measures
    // every item.
    if (added && Widest >= 0) {
        const int width = QFontMetrics(ListWidget->font()).horizontalAdvance(*added);
        if (width <= Widest)
            return;
        Widest = width;
    } else {
        Widest = -1;
    }
    // While a layout is queued, further changes only update Widest.
    if (LayoutQueued)
        return;
    LayoutQueued = true;
    // The layout runs from the event loop on ListWidget, after the current script's changes. It
    // calls sizeHint and so WidestItem.
    QMetaObject::invokeMethod(
        ListWidget,
        [this] {
            LayoutQueued = false;
            ListWidget->doItemsLayout();
        },
        Qt::QueuedConnection);
}

// The items are measured lazily in the list's font, and the result is kept until the next change
// resets it.
int TQuarvelListBox::WidestItem() const {
    if (Widest >= 0)
        return Widest;
    const QFontMetrics metrics(ListWidget->font());
    int widest = 0;
    for (int i = 0; i < ListWidget->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ListWidget->item(i)->text()));
    Widest = widest;
    return Widest;
}

int TQuarvelListBox::ItemCount() const {
    return ListWidget->count();
}

std::string TQuarvelListBox::ItemText(int index) const {
    const QListWidgetItem* item = ListWidget->item(index);
    return item ? FromUnicode(item->text()) : std::string();
}

void TQuarvelListBox::DeleteSelected() {
    // Only a multi-select list box deletes its selection.
    if (!MultiSelect)
        return;
    std::vector<int> rows;
    for (const QModelIndex& index : ListWidget->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    if (rows.empty())
        return;
    // Rows are removed from the highest down, so each removal leaves the lower indices still to
    // remove unchanged. Example: 3 then 1.
    std::sort(rows.rbegin(), rows.rend());
    ScriptItems = true;
    for (const int row : rows)
        RemoveRow(row);
    ItemsChanged(true);
}

void TQuarvelListBox::InsertRow(int index, const QString& text) {
    // The new text is measured before the insert, so the widest width can only grow without a full
    // measure.
    WidthsChanged(&text);
    Taking = true;
    ListWidget->insertItem(index, text);
    Taking = false;
}

void TQuarvelListBox::RemoveRow(int index) {
    WidthsChanged();
    Taking = true;
    // A single-select view moves the choice to a neighbour when its current
    // item goes; the chosen item is gone, so nothing is chosen.
    if (ListWidget->currentRow() == index)
        ListWidget->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // takeItem hands the item over, and it is deleted here.
    delete ListWidget->takeItem(index);
    Taking = false;
}

void TQuarvelListBox::ClearRows() {
    WidthsChanged();
    Taking = true;
    ListWidget->clear();
    Taking = false;
}

void TQuarvelListBox::SetRowText(int index, const QString& text) {
    WidthsChanged();
    // Taking is not set here: changing an item's text does not change the selection.
    ListWidget->item(index)->setText(text);
}

void TQuarvelListBox::MoveRow(int from, int to) {
    // Texts move, items stay: taking the chosen item out would let the view
    // choose another.
    std::vector<int> order(size_t(ListWidget->count()));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    ReorderRows(order);
}

// order must be a permutation of the current rows. All texts and selection flags are copied first
// because the rows are overwritten in place.
void TQuarvelListBox::ReorderRows(const std::vector<int>& order) {
    Taking = true;
    std::vector<QString> texts;
    std::vector<char> selected;
    texts.reserve(order.size());
    selected.reserve(order.size());
    for (int i = 0; i < ListWidget->count(); ++i) {
        texts.push_back(ListWidget->item(i)->text());
        selected.push_back(ListWidget->item(i)->isSelected());
    }
    // The selection follows its items.
    for (size_t i = 0; i < order.size(); ++i) {
        QListWidgetItem* item = ListWidget->item(int(i));
        item->setText(texts[size_t(order[i])]);
        item->setSelected(selected[size_t(order[i])]);
    }
    Taking = false;
}

void TQuarvelListBox::ItemsChanged(bool contents) {
    if (BoundVar.empty() || !Ctx)
        return;
    // The variable is published only when the selection's value differs from it.
    const std::string value = SelectionValue();
    if (Ctx->GetVariable(BoundVar) != value)
        PublishValue(value);
    // For a change of contents, the variable's value goes to VarChanged, which reselects only when
    // it differs from the current selection.
    if (contents)
        VarChanged(UpperVar, Ctx->GetVariable(BoundVar));
}

void TQuarvelListBox::UserSelected() {
    // Changes made in code and changes made while closing fire nothing.
    if (Taking || (Ctx && Ctx->IsClosing()))
        return;
    const std::string value = SelectionValue();
    // A bound list fires only when its value really changes; an unbound list fires on every
    // selection change.
    if (!BoundVar.empty() && Ctx) {
        if (Ctx->GetVariable(BoundVar) == value)
            return;
        PublishValue(value);
    }
    FireAction(ChangeAction, kObjListChange);
}

void TQuarvelListBox::VarChanged(const std::string&, const std::string& value) {
    std::string wanted;
    // CR LF, CR and LF each become "|". Example: "a\r\nb" becomes "a|b".
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            wanted += '|';
        } else {
            wanted += value[i];
        }
    }
    std::string current = SelectionValue();
    std::replace(current.begin(), current.end(), '\r', '|');
    // If the wanted selection already holds, nothing is touched, so the current item and the
    // scroll position stay.
    if (SameTextLocale(wanted, current))
        return;
    Taking = true;
    ListWidget->clearSelection();
    std::vector<std::string> parts;
    if (MultiSelect)
        parts = SplitFields(wanted, '|');
    else
        parts.push_back(value);
    for (const std::string& part : parts) {
        long long number = 0;
        // Each part selects its first matching row only; a part that matches nothing is skipped.
        for (int i = 0; i < ListWidget->count(); ++i) {
            const bool match = VariableType == 1
                                   ? ParseWholeNumber(part, number) && number == i + 1
                                   : SameTextLocale(FromUnicode(ListWidget->item(i)->text()), part);
            if (match) {
                ListWidget->item(i)->setSelected(true);
                // In a single-select list the chosen row also becomes the current row.
                if (!MultiSelect)
                    ListWidget->setCurrentRow(i);
                break;
            }
        }
    }
    Taking = false;
}

// Without the theme the box is drawn flat: the chosen item on the fill in
// the font colour, and a flat button with its arrow at the right.
class TSpecialComboBox : public QComboBox {
public:
    // Themed is the box's delegate as constructed, taken before any replacement. FlatItems is
    // parented to the box.
    explicit TSpecialComboBox(TQuarvelComboBox* owner)
        : QComboBox(owner), Owner(owner), Themed(itemDelegate()),
          FlatItems(new TFlatItemDelegate(this, owner)) {}
    bool Flat = false;

    void SetFlat(bool flat) {
        Flat = flat;
        // The box keeps both delegates; it owns neither.
        setItemDelegate(flat ? FlatItems : Themed);
        // The flat height differs from the themed one, so the layout is told to ask again.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        if (!Flat)
            return QComboBox::sizeHint();
        // The field shows one item of its list, a line of text, inside its edges.
        return {QComboBox::sizeHint().width(), fontMetrics().height() + 6};
    }
    QSize minimumSizeHint() const override {
        return Flat ? sizeHint() : QComboBox::minimumSizeHint();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!Flat) {
            QComboBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QPalette& p = palette();
        // The button takes the scroll bar's width, but never more than the box is wide, so the
        // field's width never goes below 0.
        const int buttonWidth = std::min(width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        const QRect field(0, 0, width() - buttonWidth, height());
        const QRect button(field.right() + 1, 0, buttonWidth, height());
        painter.fillRect(field, p.color(QPalette::Base));
        const QRect text = field.adjusted(2, 2, -2, -2);
        // The highlight shows only while the box has the focus and an item is chosen.
        const bool focused = hasFocus() && currentIndex() >= 0;
        if (focused)
            painter.fillRect(text, p.color(QPalette::Highlight));
        painter.setPen(!isEnabled() ? QColor(kShadowGrey)
                       : focused    ? p.color(QPalette::HighlightedText)
                                    : p.color(QPalette::Text));
        painter.drawText(text.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         currentText());
        if (hasFocus() && Owner->Context() && Owner->Context()->KeyboardNavigation) {
            painter.setPen(QPen(p.color(QPalette::Text), 1, Qt::DotLine));
            painter.drawRect(text.adjusted(0, 0, -1, -1));
        }
        // The flat button: face, a one-pixel shadow line, the arrow.
        painter.fillRect(button, QApplication::palette().color(QPalette::Button));
        painter.setPen(QColor(kShadowGrey));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        const QPoint c = button.center();
        // The arrow is a triangle 6 pixels wide and 3 high around the button's centre.
        QPolygon arrow(
            {QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 3, c.y() - 1), QPoint(c.x(), c.y() + 2)});
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? p.color(QPalette::ButtonText) : QColor(kShadowGrey));
        painter.drawPolygon(arrow);
    }

private:
    TQuarvelComboBox* Owner;
    QAbstractItemDelegate* Themed;
    QAbstractItemDelegate* FlatItems;
};

TQuarvelComboBox::TQuarvelComboBox(TObjectContext* context, QWidget* parent)
    : TListObj(kObjTypeComboBox, context, parent), ComboWidget(new TSpecialComboBox(this)) {
    FillC = Qt::white;
    // The box is flat until XPTHEME= asks for the theme.
    ComboWidget->SetFlat(true);
    AdoptInner(ComboWidget);
    // activated is emitted only for the user's choices, so setCurrentIndex in code does not reach
    // UserSelected.
    connect(ComboWidget, &QComboBox::activated, this, [this] { UserSelected(); });
    FillChanged();
}

QComboBox* TQuarvelComboBox::Combo() const {
    return ComboWidget;
}

const TPropertyTable& TQuarvelComboBox::ClassProperties() {
    static const TObjProperty kOwn[] = {
        // Without the theme the box is drawn flat, and its height follows.
        SetterProperty<TQuarvelComboBox>(
            "XPTHEME=", TPropertyKind::Boolean,
            [](TQuarvelComboBox& o, const TKeyValue& v) {
                // After the delegate is swapped, PlaceInner resizes the object to the new height.
                o.UseXPTheme = v.Bool();
                o.ComboWidget->SetFlat(!o.UseXPTheme);
                o.PlaceInner();
            },
            [](const TQuarvelComboBox& o) { return std::string(o.UseXPTheme ? "Yes" : "No"); }),
    };
    static const TPropertyTable table(staticMetaObject, &TListObj::ClassProperties(), {kOwn});
    return table;
}

void TQuarvelComboBox::PlaceInner() {
    // The object's height follows the drop-down's.
    const int h = ComboWidget->sizeHint().height();
    ComboWidget->setGeometry(LineW, LineW, std::max(0, width() - 2 * LineW), h);
    if (height() != h + 2 * LineW)
        resize(width(), h + 2 * LineW);
}

void TQuarvelComboBox::Rebuild() {
    Taking = true;
    ComboWidget->clear();
    for (const std::string& item : Items())
        ComboWidget->addItem(ToUnicode(item));
    // QComboBox chooses the first item added to an empty box; this undoes that, so nothing is
    // chosen.
    ComboWidget->setCurrentIndex(-1);
    Taking = false;
}

int TQuarvelComboBox::ItemCount() const {
    return ComboWidget->count();
}

std::string TQuarvelComboBox::ItemText(int index) const {
    return FromUnicode(ComboWidget->itemText(index));
}

void TQuarvelComboBox::InsertRow(int index, const QString& text) {
    Taking = true;
    ComboWidget->insertItem(index, text);
    Taking = false;
}

void TQuarvelComboBox::RemoveRow(int index) {
    Taking = true;
    ComboWidget->removeItem(index);
    Taking = false;
}

void TQuarvelComboBox::ClearRows() {
    Taking = true;
    ComboWidget->clear();
    ComboWidget->setCurrentIndex(-1);
    Taking = false;
}

void TQuarvelComboBox::SetRowText(int index, const QString& text) {
    ComboWidget->setItemText(index, text);
}

void TQuarvelComboBox::MoveRow(int from, int to) {
    Taking = true;
    const int current = ComboWidget->currentIndex();
    const QString text = ComboWidget->itemText(from);
    ComboWidget->removeItem(from);
    ComboWidget->insertItem(to, text);
    // The current item follows the moved one.
    if (current == from)
        ComboWidget->setCurrentIndex(to);
    Taking = false;
}

// chosen tracks the old current item to its new row. A current of -1 stays -1, since order holds
// no -1. Example: order {1,0,2} with current 0 gives 1.
void TQuarvelComboBox::ReorderRows(const std::vector<int>& order) {
    Taking = true;
    const int current = ComboWidget->currentIndex();
    std::vector<QString> texts;
    texts.reserve(order.size());
    for (int i = 0; i < ComboWidget->count(); ++i)
        texts.push_back(ComboWidget->itemText(i));
    int chosen = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        ComboWidget->setItemText(int(i), texts[size_t(order[i])]);
        if (order[i] == current)
            chosen = int(i);
    }
    ComboWidget->setCurrentIndex(chosen);
    Taking = false;
}

// The chosen item's text or number, as the variable holds it.
std::string TQuarvelComboBox::CurrentValue() const {
    const int index = ComboWidget->currentIndex();
    // With nothing chosen, the value is empty.
    return index < 0           ? std::string()
           : VariableType == 1 ? std::to_string(index + 1)
                               : FromUnicode(ComboWidget->itemText(index));
}

// A combo box never reselects after a change, so the flag is ignored and the value is only
// republished.
void TQuarvelComboBox::ItemsChanged(bool) {
    if (BoundVar.empty() || !Ctx)
        return;
    const std::string value = CurrentValue();
    if (Ctx->GetVariable(BoundVar) != value)
        PublishValue(value);
}

void TQuarvelComboBox::UserSelected() {
    if (Taking || (Ctx && Ctx->IsClosing()))
        return;
    const std::string value = CurrentValue();
    if (!BoundVar.empty() && Ctx) {
        if (Ctx->GetVariable(BoundVar) == value)
            return;
        PublishValue(value);
    }
    FireAction(ChangeAction, kObjListChange);
}

void TQuarvelComboBox::VarChanged(const std::string&, const std::string& value) {
    int index = -1;
    long long number = 0;
    if (VariableType == 1) {
        // A value that does not parse, or a number outside 1 to the item count, leaves nothing
        // chosen. Example: "3" with 2 items.
        if (ParseWholeNumber(value, number) && number >= 1 && number <= ComboWidget->count())
            index = static_cast<int>(number - 1);
    } else if (const int current = ComboWidget->currentIndex();
               current >= 0 && SameTextLocale(FromUnicode(ComboWidget->itemText(current)), value)) {
        index = current; // of two equal items, the chosen one stays chosen
    } else {
        // Otherwise the first matching item is chosen, or none if nothing matches.
        for (int i = 0; i < ComboWidget->count() && index < 0; ++i)
            if (SameTextLocale(FromUnicode(ComboWidget->itemText(i)), value))
                index = i;
    }
    Taking = true;
    // An index of -1 clears the shown choice.
    ComboWidget->setCurrentIndex(index);
    Taking = false;
}

} // namespace qv
