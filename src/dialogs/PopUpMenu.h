// TPopUpMenuForm: a list menu in a popup. One item per line, "-" a
// separator; the mouse or the keys pick an item, a character marked with
// "&" picks its item at once.
#pragma once

#include "dialogs/PopUpPalette.h"

#include <QSize>
#include <QString>
#include <QStringList>

class QScrollArea;

namespace qv {

class TPopUpMenuForm : public TPopUpPalette {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 18;
    static constexpr int kTextMargin = 10;

    TPopUpMenuForm(QWidget* owner, const QStringList& items);

    const QStringList& Items() const { return MenuItems; }
    bool IsSeparator(int index) const;
    int ItemHeight(int index) const;
    // The item under the mouse or picked by the keys; -1 for none.
    int Hovered() const { return HoveredItem; }
    void SetHovered(int index);
    // The chosen item's number (1-based) once the menu has gone; 0 when it
    // was dismissed or nothing was picked.
    int Chosen() const;
    // The client size the items need; taller than the work area, it gets the
    // work area's height and room for a scroll bar.
    QSize MenuSize(int workAreaHeight) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class TMenuBox;

    // The next item in `step` direction that is no separator, turning
    // around at the ends at most twice; -1 when there is none.
    int Next(int from, int step) const;
    // The item whose "&" marks `c`, without case; -1 for none.
    int ItemForKey(QChar c) const;

    QStringList MenuItems;
    int HoveredItem = -1;
    QScrollArea* Scroller;
    TMenuBox* MenuBox;
};

} // namespace qv
