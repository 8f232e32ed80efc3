// The book of pages inside the main window: page 0 is the master page, pages
// 1 to n are the ones the user sees, one at a time.
#pragma once

#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class TQuarvelBackground;

class EInvalidPageIndex : public std::out_of_range {
public:
    EInvalidPageIndex() : std::out_of_range("Invalid page index.") {}
};

// One page: as large as the list, holding exactly one surface.
class TQVPage : public QWidget {
    Q_OBJECT

public:
    TQVPage(std::string name, QWidget* parent);

    const std::string& Name() const { return PageName; }
    TQuarvelBackground* Surface() const { return PageSurface; }
    // Gives up the native window of a hidden page that was made native.
    void ReleaseWindow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string PageName;
    TQuarvelBackground* PageSurface;
};

// Asked before the list changes page, while the page being left still
// shows; it may forbid the change.
class IPageChangeGate {
public:
    virtual ~IPageChangeGate() = default;
    virtual bool AllowPageChange(int newIndex) = 0;
};

class TQVPageList : public QWidget {
    Q_OBJECT

public:
    explicit TQVPageList(QWidget* parent = nullptr);
    ~TQVPageList() override;

    // Without a gate every change is allowed.
    void SetChangeGate(IPageChangeGate* gate) { Gate = gate; }
    // Hidden pages keep no native window (Qt's hidden child widgets hold none
    // unless they were made native; a page that was is given back its window).
    bool ConserveResources = true;

    TQVPage* InsertPage(const std::string& name, int index);
    int PageCount() const { return static_cast<int>(Pages.size()); }
    TQVPage* Page(int index) const { return IsValidIndex(index) ? Pages[size_t(index)] : nullptr; }
    bool IsValidIndex(int index) const { return index >= 0 && index < PageCount(); }
    // First page whose name matches without case; -1 when none.
    int IndexOfPage(std::string_view name) const;
    void ClearPages();

    void SuspendDrawing();
    void ResumeDrawing();
    void ReleasePageWindow(int index);

    int PageIndex() const { return Index; }
    int NextPageIndex() const { return Next; }
    // Makes `value` the page on screen; EInvalidPageIndex for a bad index.
    void SetPageIndex(int value);

signals:
    void pageChanged(int newIndex);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<TQVPage*> Pages;
    IPageChangeGate* Gate = nullptr;
    int Index = 0;
    int Next = 0;
    bool Changing = false;
};

} // namespace qv
