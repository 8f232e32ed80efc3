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

namespace qv {

namespace {

// Splits at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<std::string> SplitFields(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

const TPropertyTable& TQuarvelListObj::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelListObj::ChangeAction>("OBJACTION="),
        IntField<&TQuarvelListObj::VariableType>("VARTYPE="),
        BoolField<&TQuarvelListObj::Sorted>("SORTED="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {FontProperties(), HintProperties(), EnterExitProperties(),
                                       ShortcutProperties(), VarProperties(), CaptionProperties(),
                                       kOwn});
    return table;
}

void TQuarvelListObj::Init() {
    // Lists have no initial value: a new publication starts them empty.
    if (Ctx && Ctx->Chained)
        PublishValue("");
    Rebuild();
}

std::vector<std::string> TQuarvelListObj::Items(bool substitute) const {
    std::vector<std::string> items = SplitLines(substitute && Ctx ? Ctx->Substitute(Text) : Text);
    if (Sorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const std::string& a, const std::string& b) {
                             return AnsiUpperCase(a) < AnsiUpperCase(b);
                         });
    return items;
}

TQuarvelListBox::TQuarvelListBox(TObjectContext* context, QWidget* parent)
    : TQuarvelListObj(kObjTypeListBox, context, parent), ListWidget(new QListWidget(this)) {
    FillC = Qt::white;
    ListWidget->setFrameShape(QFrame::NoFrame);
    AdoptInner(ListWidget);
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
    static const TPropertyTable table(staticMetaObject, &TQuarvelListObj::ClassProperties(),
                                      {kOwn});
    return table;
}

void TQuarvelListBox::Loaded() {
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
    Taking = true;
    ListWidget->clear();
    for (const std::string& item : Items(substitute))
        ListWidget->addItem(ToUnicode(item));
    Taking = false;
    if (!BoundVar.empty() && Ctx)
        VarChanged(UpperVar, Ctx->GetVariable(BoundVar));
}

std::string TQuarvelListBox::SelectionValue() const {
    std::string value;
    for (int i = 0; i < ListWidget->count(); ++i) {
        if (!ListWidget->item(i)->isSelected())
            continue;
        if (!value.empty())
            value += '\r';
        value +=
            VariableType == 1 ? std::to_string(i + 1) : FromUnicode(ListWidget->item(i)->text());
    }
    return value;
}

void TQuarvelListBox::UserSelected() {
    if (Taking || (Ctx && Ctx->IsClosing()))
        return;
    const std::string value = SelectionValue();
    if (!BoundVar.empty() && Ctx) {
        if (Ctx->GetVariable(BoundVar) == value)
            return;
        PublishValue(value);
    }
    FireAction(ChangeAction, kObjListChange);
}

void TQuarvelListBox::VarChanged(const std::string&, const std::string& value) {
    std::string wanted;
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
        for (int i = 0; i < ListWidget->count(); ++i) {
            const bool match = VariableType == 1
                                   ? ParseWholeNumber(part, number) && number == i + 1
                                   : SameTextLocale(FromUnicode(ListWidget->item(i)->text()), part);
            if (match) {
                ListWidget->item(i)->setSelected(true);
                if (!MultiSelect)
                    ListWidget->setCurrentRow(i);
                break;
            }
        }
    }
    Taking = false;
}

namespace {

// Items of a flat combo box's list: one line of "M" high, on the list's
// fill in the font colour, the chosen one in the highlight colours.
class TFlatItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                option.fontMetrics.boundingRect(QLatin1Char('M')).height()};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool chosen = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette& p = option.palette;
        painter->fillRect(option.rect,
                          chosen ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
        painter->setPen(!enabled ? QColor(kShadowGrey)
                        : chosen ? p.color(QPalette::HighlightedText)
                                 : p.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    }
};

} // namespace

// Without the theme the box is drawn flat: the chosen item on the fill in
// the font colour, and a flat button with its arrow at the right.
class TSpecialComboBox : public QComboBox {
public:
    explicit TSpecialComboBox(TQuarvelComboBox* owner)
        : QComboBox(owner), Owner(owner), Themed(itemDelegate()),
          FlatItems(new TFlatItemDelegate(this)) {}
    bool Flat = false;

    void SetFlat(bool flat) {
        Flat = flat;
        // The box keeps both delegates; it owns neither.
        setItemDelegate(flat ? FlatItems : Themed);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        if (!Flat)
            return QComboBox::sizeHint();
        return {QComboBox::sizeHint().width(),
                fontMetrics().boundingRect(QLatin1Char('M')).height() + 6};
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
        const int buttonWidth = std::min(width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        const QRect field(0, 0, width() - buttonWidth, height());
        const QRect button(field.right() + 1, 0, buttonWidth, height());
        painter.fillRect(field, p.color(QPalette::Base));
        const QRect text = field.adjusted(2, 2, -2, -2);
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
    : TQuarvelListObj(kObjTypeComboBox, context, parent), ComboWidget(new TSpecialComboBox(this)) {
    FillC = Qt::white;
    ComboWidget->SetFlat(true);
    AdoptInner(ComboWidget);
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
                o.UseXPTheme = v.Bool();
                o.ComboWidget->SetFlat(!o.UseXPTheme);
                o.PlaceInner();
            },
            [](const TQuarvelComboBox& o) { return std::string(o.UseXPTheme ? "Yes" : "No"); }),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelListObj::ClassProperties(),
                                      {kOwn});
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
    ComboWidget->setCurrentIndex(-1);
    Taking = false;
}

void TQuarvelComboBox::UserSelected() {
    if (Taking || (Ctx && Ctx->IsClosing()))
        return;
    const int index = ComboWidget->currentIndex();
    const std::string value = index < 0           ? std::string()
                              : VariableType == 1 ? std::to_string(index + 1)
                                                  : FromUnicode(ComboWidget->itemText(index));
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
        if (ParseWholeNumber(value, number) && number >= 1 && number <= ComboWidget->count())
            index = static_cast<int>(number - 1);
    } else {
        for (int i = 0; i < ComboWidget->count() && index < 0; ++i)
            if (SameTextLocale(FromUnicode(ComboWidget->itemText(i)), value))
                index = i;
    }
    Taking = true;
    ComboWidget->setCurrentIndex(index);
    Taking = false;
}

} // namespace qv
