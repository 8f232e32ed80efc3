#include "shell/ui/PublicationWindow.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "shell/EmbeddedStore.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <charconv>

namespace qv {

namespace {

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

long ToInt(const std::string& text) {
    long v = 0;
    size_t start = text.find_first_not_of(' ');
    if (start != std::string::npos)
        std::from_chars(text.data() + start, text.data() + text.size(), v);
    return v;
}

// Windows colour values hold red in the low byte.
QColor FromColorRef(long v) {
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace

TPublicationWindow::TPublicationWindow(TEmbeddedStore& store, QWidget* parent) : QWidget(parent) {
    ReadDefinition(store);
    if (Pages.empty())
        Pages.push_back({});
    setWindowTitle(Title);
    setFixedSize(PageSize);
    setFocusPolicy(Qt::StrongFocus);
}

void TPublicationWindow::ReadDefinition(TEmbeddedStore& store) {
    std::string text;
    if (store.LoadEmbeddedToMemory(kDefinitionName, text) != 0)
        return;
    store.SetHideDefinition(true);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? text.size() : end + 2;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 1 == line.size())
            continue;
        std::string key = AnsiUpperCase(line.substr(0, eq));
        key.erase(0, key.find_first_not_of(' '));
        std::string value = line.substr(eq + 1);
        if (key == "TITLE")
            Title = FromAnsi(value);
        else if (key == "SCREENWIDTH")
            PageSize.setWidth(std::max(1L, ToInt(value)));
        else if (key == "SCREENHEIGHT")
            PageSize.setHeight(std::max(1L, ToInt(value)));
        else if (key == "NEWPAGE")
            Pages.push_back({FromAnsi(value)});
        else if (key == "PAGECOLOR" && !Pages.empty())
            Pages.back().Color = FromColorRef(ToInt(value));
        else if (key == "PAGEWALLPAPER" && !Pages.empty()) {
            std::string bytes;
            if (store.LoadEmbeddedToMemory(value, bytes) == 0)
                Pages.back().Wallpaper.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                                    static_cast<int>(bytes.size()));
        }
    }
}

void TPublicationWindow::ShowPage(int index) {
    if (index < 0 || index >= PageCount() || index == Current)
        return;
    Current = index;
    update();
}

void TPublicationWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TPage& page = Pages[Current];
    p.fillRect(rect(), page.Color);
    if (!page.Wallpaper.isNull())
        p.drawImage(rect(), page.Wallpaper);
    p.setPen(page.Color.lightness() > 128 ? Qt::black : Qt::white);
    QFont font = p.font();
    font.setPixelSize(std::max(12, height() / 16));
    p.setFont(font);
    p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignHCenter | Qt::AlignTop, Title);
    font.setPixelSize(std::max(10, height() / 24));
    p.setFont(font);
    p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter,
               tr("%1\n(page %2 of %3)").arg(page.Name).arg(Current + 1).arg(PageCount()));
}

void TPublicationWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        ShowPage(Current + 1);
        break;
    case Qt::Key_PageUp:
        ShowPage(Current - 1);
        break;
    case Qt::Key_Home:
        ShowPage(0);
        break;
    case Qt::Key_End:
        ShowPage(PageCount() - 1);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

QStringList TPublicationWindow::SavePages(const QString& folder) {
    QDir().mkpath(folder);
    QStringList files;
    const int shown = Current;
    for (int i = 0; i < PageCount(); ++i) {
        Current = i;
        QString file = QDir(folder).absoluteFilePath(QString("page-%1.png").arg(i + 1));
        if (grab().save(file))
            files << file;
    }
    Current = shown;
    update();
    return files;
}

} // namespace qv
