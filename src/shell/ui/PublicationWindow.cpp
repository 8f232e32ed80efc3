/*
 * Reads the title, screen size and each page's colour and wallpaper from the publication's
 * definition once, at construction. Painting then draws only the page at Current, and both the
 * keys and SavePages move Current to choose what is drawn.
 */
#include "shell/ui/PublicationWindow.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "shell/Definition.h"
#include "shell/EmbeddedStore.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>

namespace qv {

namespace {

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

// Windows colour values hold red in the low byte.
QColor FromColorRef(long v) {
    // For example 0x0000FF gives red and 0xFF0000 gives blue.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace

TPublicationWindow::TPublicationWindow(TEmbeddedStore& store, QWidget* parent) : QWidget(parent) {
    ReadDefinition(store);
    // A failed or empty definition still leaves one blank page, so Pages[Current] is always valid
    // in paintEvent.
    if (Pages.empty())
        Pages.push_back({});
    setWindowTitle(Title);
    setFixedSize(PageSize);
    setFocusPolicy(Qt::StrongFocus);
}

void TPublicationWindow::ReadDefinition(TEmbeddedStore& store) {
    TDefinitionOptions options;
    options.RunMode = ProcessEntry().RunMode.Mode;
    options.PubType = store.Header().PubType;
    TPublicationModel model;
    if (!LoadDefinition(store, options, model))
        return;
    Title = FromAnsi(model.Settings.Title);
    PageSize =
        QSize(std::max(1, model.Settings.ScreenWidth), std::max(1, model.Settings.ScreenHeight));
    // Window page i comes from model entry i + 1, and entry 0 is not shown as a page.
    for (size_t i = 1; i < model.Pages.size(); ++i) {
        const TDefPage& def = model.Pages[i];
        TPage page{FromAnsi(def.Name)};
        if (const TKeyValue* color = def.Find(28))
            page.Color = FromColorRef(color->Int);
        if (const TKeyValue* wallpaper = def.Find(34)) {
            std::string bytes;
            // A wallpaper that is missing or cannot be decoded stays null and is not drawn.
            if (store.LoadEmbeddedToMemory(wallpaper->Text, bytes) == 0)
                page.Wallpaper.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                            static_cast<int>(bytes.size()));
        }
        Pages.push_back(std::move(page));
    }
}

void TPublicationWindow::ShowPage(int index) {
    // Out-of-range indices are ignored, so Page Up on the first page and Page Down on the last do
    // nothing.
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
    // Text contrasts with the page colour: white pages (lightness 255) get black text, and dark
    // ones get white.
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
        // grab() repaints the widget off-screen with Current set to page i, and pages that fail to
        // save are left out of the list.
        if (grab().save(file))
            files << file;
    }
    Current = shown;
    update();
    return files;
}

} // namespace qv
