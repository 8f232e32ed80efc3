/*
 * Pages are child widgets stacked in one list widget. SetPageIndex raises the chosen page over the
 * others and hides the page it replaces, so only one shows at a time. Index is the page on screen.
 * Next is the target while a change is under way and equals Index otherwise. An optional gate is
 * asked before each change.
 */
#include "shell/pages/QVPageList.h"

#include "common/TextUtils.h"
#include "shell/pages/QuarvelBackground.h"

#include <QResizeEvent>

namespace qv {

TQVPage::TQVPage(std::string name, QWidget* parent)
    : QWidget(parent), PageName(std::move(name)), PageSurface(new TQuarvelBackground(this)) {
    // The page paints its whole area, so Qt does not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TQVPage::resizeEvent(QResizeEvent* event) {
    // The master page's surface may be lent to another page; ours always fills us.
    PageSurface->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void TQVPage::ReleaseWindow() {
    // Only a hidden page that holds a native window gives it up.
    if (internalWinId() && !isVisible())
        destroy(true, true);
}

TQVPageList::TQVPageList(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TQVPageList::~TQVPageList() {
    // Pages are children and go with the list; the gate must not see them go.
    Gate = nullptr;
}

TQVPage* TQVPageList::InsertPage(const std::string& name, int index) {
    if (index < 0 || index > PageCount())
        throw EInvalidPageIndex();
    auto* page = new TQVPage(name, this);
    page->hide();
    page->setGeometry(rect());
    Pages.insert(Pages.begin() + index, page);
    // An insert at or before the current page shifts it: with Index 2, inserting at 1 makes Index
    // 3, and Next follows.
    if (Index >= index && PageCount() > 1) {
        ++Index;
        Next = Index;
    }
    return page;
}

int TQVPageList::IndexOfPage(std::string_view name) const {
    for (int i = 0; i < PageCount(); ++i)
        if (SameTextLocale(Pages[size_t(i)]->Name(), name))
            return i;
    return -1;
}

void TQVPageList::ClearPages() {
    std::vector<TQVPage*> pages;
    // The list is emptied before any page is deleted, so nothing sees half-deleted pages through
    // it.
    pages.swap(Pages);
    for (TQVPage* page : pages) {
        page->hide();
        delete page;
    }
    Index = Next = 0;
}

void TQVPageList::SuspendDrawing() {
    setUpdatesEnabled(false);
}

void TQVPageList::ResumeDrawing() {
    setUpdatesEnabled(true);
    update();
}

void TQVPageList::ReleasePageWindow(int index) {
    if (!ConserveResources || !IsValidIndex(index))
        return;
    Pages[size_t(index)]->ReleaseWindow();
}

void TQVPageList::SetPageIndex(int value) {
    if (value == Index)
        return;
    if (!IsValidIndex(value))
        throw EInvalidPageIndex();
    // A change requested while another is under way is ignored.
    if (Changing)
        return;
    bool allow = true;
    {
        Changing = true;
        struct TDone {
            bool& Flag;
            int& Following;
            const int& Shown;
            ~TDone() {
                Flag = false;
                Following = Shown;
            }
        } done{Changing, Next, Index};
        Next = value;
        TQVPage* old = Page(Index);
        // The gate is asked only when a visible page is being left.
        if (old && old->isVisible() && Gate)
            allow = Gate->AllowPageChange(value);
        if (allow) {
            TQVPage* page = Pages[size_t(value)];
            page->setGeometry(rect());
            page->show();
            page->raise();
            if (old && old != page) {
                old->hide();
                ReleasePageWindow(Index);
            }
            Index = value;
            update();
        }
    }
    // Emitted after Changing is cleared, so handlers may change page again.
    if (allow)
        emit pageChanged(value);
}

void TQVPageList::resizeEvent(QResizeEvent* event) {
    for (TQVPage* page : Pages)
        page->setGeometry(QRect(QPoint(0, 0), event->size()));
}

} // namespace qv
