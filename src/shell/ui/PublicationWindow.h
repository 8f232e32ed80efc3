// The window that shows a publication's pages until the full main window
// takes over: the title, the page size, each page's colour and wallpaper,
// and Page Up / Page Down between pages.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace qv {

class TEmbeddedStore;

class TPublicationWindow : public QWidget {
    Q_OBJECT

public:
    explicit TPublicationWindow(TEmbeddedStore& store, QWidget* parent = nullptr);

    int PageCount() const { return static_cast<int>(Pages.size()); }
    int CurrentPage() const { return Current; }
    void ShowPage(int index);
    // Renders every page into PNG files in `folder`; returns their paths.
    QStringList SavePages(const QString& folder);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TPage {
        QString Name;
        QColor Color = Qt::white;
        QImage Wallpaper;
    };
    void ReadDefinition(TEmbeddedStore& store);

    QString Title;
    QSize PageSize{640, 480};
    std::vector<TPage> Pages;
    int Current = 0;
};

} // namespace qv
