/*
 * A popup list menu drawn by hand inside a scroll area. TMenuBox paints the items, with "-" items
 * as half-height separator lines, and turns mouse moves and presses into the hovered item and a
 * choice. The form keeps the hovered index as the only selection; keys move it, skipping
 * separators and wrapping at the ends. A press, Return or a marked "&" character ends the popup as
 * chosen, Escape as dismissed, and Chosen() then reports the item's number counted from 1.
 */
#include "dialogs/PopUpMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace qv {

namespace {

// The pause between picking an item by its marked character and choosing it.
constexpr int kAcceleratorPauseMs = 150;

} // namespace

// The owner-drawn list of the items.
class TPopUpMenuForm::TMenuBox : public QWidget {
public:
    // No parent is given here: setWidget in the form's constructor puts the box into the scroll
    // area.
    explicit TMenuBox(TPopUpMenuForm& form) : Form(form) {
        setObjectName(QStringLiteral("MenuBox"));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The item at `y`; -1 below the last one.
    int ItemAt(int y) const {
        // Heights add up from the top: with items A, -, B and an item height of 20, y 25 falls in
        // the separator (20..29) and y 30 in B.
        int top = 0;
        for (int i = 0; i < Form.MenuItems.size(); ++i) {
            top += Form.ItemHeight(i);
            if (y < top)
                return i;
        }
        return -1;
    }

    QRect ItemRect(int index) const {
        // Sums the heights of the items above, so each separator moves the items below it by half
        // a row.
        int top = 0;
        for (int i = 0; i < index; ++i)
            top += Form.ItemHeight(i);
        return {0, top, width(), Form.ItemHeight(index)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& colours = palette();
        painter.fillRect(rect(), colours.color(QPalette::Window));
        painter.setFont(Form.font());
        for (int i = 0; i < Form.MenuItems.size(); ++i) {
            const QRect item = ItemRect(i);
            // A separator is a dark line over a light one across its middle, and it never
            // highlights.
            if (Form.IsSeparator(i)) {
                const int middle = item.center().y();
                painter.setPen(colours.color(QPalette::Dark));
                painter.drawLine(item.left(), middle, item.right(), middle);
                painter.setPen(colours.color(QPalette::Light));
                painter.drawLine(item.left(), middle + 1, item.right(), middle + 1);
                continue;
            }
            const bool hot = i == Form.HoveredItem;
            if (hot)
                painter.fillRect(item, colours.color(QPalette::Highlight));
            painter.setPen(colours.color(hot ? QPalette::HighlightedText : QPalette::WindowText));
            // Single line, kept kTextMargin from each side; no mnemonic flag is passed, so "&" is
            // drawn as it stands.
            painter.drawText(item.adjusted(kTextMargin, 0, -kTextMargin, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             Form.MenuItems[i]);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const int item = ItemAt(event->position().toPoint().y());
        // Hovering a separator, or the space below the last item, clears the highlight.
        Form.SetHovered(Form.IsSeparator(item) ? -1 : item);
    }

    void leaveEvent(QEvent*) override { Form.SetHovered(-1); }

    void mousePressEvent(QMouseEvent* event) override {
        const int item = ItemAt(event->position().toPoint().y());
        // Presses on separators or below the items are ignored, and the menu stays open.
        if (item < 0 || Form.IsSeparator(item))
            return;
        Form.SetHovered(item);
        // The item is hovered first because Chosen() reads the choice from HoveredItem.
        Form.SetModalResult(kChosen);
    }

private:
    TPopUpMenuForm& Form;
};

TPopUpMenuForm::TPopUpMenuForm(QWidget* owner, const QStringList& items)
    : TPopUpPalette(owner), MenuItems(items), Scroller(new QScrollArea(this)),
      MenuBox(new TMenuBox(*this)) {
    // Colours come from the application's QMenu palette.
    setPalette(QApplication::palette("QMenu"));
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroller->setFocusPolicy(Qt::NoFocus);
    Scroller->setWidget(MenuBox);
    Scroller->setWidgetResizable(true);
}

bool TPopUpMenuForm::IsSeparator(int index) const {
    // Out-of-range indices, -1 included, are not separators, so ItemAt's -1 can be passed straight
    // in.
    return index >= 0 && index < MenuItems.size() && MenuItems[index] == QLatin1String("-");
}

int TPopUpMenuForm::ItemHeight(int index) const {
    return IsSeparator(index) ? kItemHeight / 2 : kItemHeight;
}

void TPopUpMenuForm::SetHovered(int index) {
    // The same index means no scroll and no repaint.
    if (index == HoveredItem)
        return;
    HoveredItem = index;
    if (index >= 0) {
        const QRect item = MenuBox->ItemRect(index);
        // Scrolls just enough to show the item's centre with half its height on either side.
        Scroller->ensureVisible(0, item.center().y(), 0, item.height() / 2);
    }
    MenuBox->update();
}

int TPopUpMenuForm::Chosen() const {
    // Counted from 1; 0 when the menu was dismissed or nothing was hovered, as with Return pressed
    // while no item is highlighted.
    return ModalResult() == kChosen && HoveredItem >= 0 ? HoveredItem + 1 : 0;
}

QSize TPopUpMenuForm::MenuSize(int workAreaHeight) const {
    const QFontMetrics metrics(font());
    int widest = 0, height = 0;
    for (int i = 0; i < MenuItems.size(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(MenuItems[i]));
        height += ItemHeight(i);
    }
    // The extra 2 in height matches the one-pixel frame that paintEvent draws on each side.
    QSize size(widest + 2 * kTextMargin + 4, height + 2);
    // A list taller than the work area is cut to it and widened by a scroll bar's width, since it
    // now scrolls.
    if (size.height() > workAreaHeight) {
        size.setHeight(workAreaHeight);
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    return size;
}

// Steps from `from` to the next item that is not a separator, wrapping past either end. It gives
// -1 once it passes the ends more than twice, as a list of separators only does. Stepping down
// from B in A, -, B passes the end, wraps to 0 and returns A.
int TPopUpMenuForm::Next(int from, int step) const {
    const int count = int(MenuItems.size());
    int turns = 0;
    for (int i = from;;) {
        i += step;
        if (i < 0 || i >= count) {
            if (++turns > 2)
                return -1;
            i = i < 0 ? count - 1 : 0;
        }
        if (!IsSeparator(i))
            return i;
        if (i == from)
            return -1;
    }
}

int TPopUpMenuForm::ItemForKey(QChar c) const {
    // A space or "&" can never be a marked character.
    if (c.isSpace() || c == QLatin1Char('&'))
        return -1;
    for (int i = 0; i < MenuItems.size(); ++i) {
        const QString& text = MenuItems[i];
        // Steps over "&" pairs: in "Save && E&xit" the "&&" is passed over as a literal and x is
        // the marked character. The first item with a match wins.
        for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
             at = text.indexOf(QLatin1Char('&'), at + 2)) {
            const QChar marked = text[at + 1];
            if (marked != QLatin1Char('&') && marked != QLatin1Char(' ') &&
                marked.toCaseFolded() == c.toCaseFolded())
                return i;
        }
    }
    return -1;
}

void TPopUpMenuForm::keyPressEvent(QKeyEvent* event) {
    // With MouseExit set, any key at all dismisses the menu.
    if (MouseExit || event->key() == Qt::Key_Escape) {
        SetModalResult(kDismissed);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        // With nothing hovered, Up starts past the end and lands on the last item; Down from -1
        // lands on the first.
        SetHovered(Next(HoveredItem < 0 ? int(MenuItems.size()) : HoveredItem, -1));
        return;
    case Qt::Key_Down:
        SetHovered(Next(HoveredItem, 1));
        return;
    case Qt::Key_Home:
        SetHovered(Next(-1, 1));
        return;
    case Qt::Key_End:
        SetHovered(Next(int(MenuItems.size()), -1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SetModalResult(kChosen);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Only a single typed character can pick an item; anything else, or no match, beeps.
    const int item = text.size() == 1 ? ItemForKey(text[0]) : -1;
    if (item < 0) {
        QApplication::beep();
        return;
    }
    SetHovered(item);
    // The item is highlighted first, and the choice follows kAcceleratorPauseMs later, so the
    // highlight shows before the menu closes.
    QTimer::singleShot(kAcceleratorPauseMs, this, [this] { SetModalResult(kChosen); });
}

void TPopUpMenuForm::resizeEvent(QResizeEvent* event) {
    // The scroll area sits one pixel inside the frame that paintEvent draws.
    Scroller->setGeometry(rect().adjusted(1, 1, -1, -1));
    TPopUpPalette::resizeEvent(event);
}

void TPopUpMenuForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // Only the frame is painted here; the scroll area covers the inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace qv
