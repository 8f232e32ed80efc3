// A small window for the X11 tests: it shows itself with the title given,
// accepts dropped files (unless the title is "NoDrops"), and writes what it
// receives (keys as text, named keys in angle brackets, clicks, the
// addresses of dropped files) to the log file given, line by line as it
// comes. Closing it politely writes "closed" and ends with 3.
//
// Titled "MenuWindow", it has a menu bar (File: Open..., a separator,
// Exit; Edit: Copy, Insert: Date), described on the accessibility bus; a
// chosen item writes "<Menu> " and its caption, and the bar's height is
// written as "menu bar N" once it shows. Every window describes itself on
// the accessibility bus.
//
//   qv_window_helper LOG TITLE
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

class THelperWindow : public QWidget {
public:
    THelperWindow(const QString& log, bool acceptDrops) : Log(log) {
        setAcceptDrops(acceptDrops);
        resize(240, 160);
    }

    void AddMenuBar() {
        Bar = new QMenuBar(this);
        QMenu* file = Bar->addMenu("&File");
        AddItem(file, "&Open...\tCtrl+O");
        file->addSeparator();
        AddItem(file, "E&xit");
        QMenu* edit = Bar->addMenu("&Edit");
        AddItem(edit, "&Copy");
        AddItem(edit->addMenu("&Insert"), "&Date");
        Bar->adjustSize();
        Bar->setGeometry(0, 0, width(), Bar->sizeHint().height());
    }
    void NoteMenuBar() {
        if (Bar)
            Note("menu bar " + QString::number(Bar->height()));
    }

    void Note(const QString& text) {
        QFile file(Log);
        if (file.open(QIODevice::Append))
            file.write((text + "\n").toUtf8());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Tab:
            Note("<Tab>");
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Note("<Enter>");
            return;
        case Qt::Key_F13:
            Note("<F13>");
            return;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
            return;
        default:
            break;
        }
        if (!event->text().isEmpty())
            Note(event->text());
    }
    void mousePressEvent(QMouseEvent*) override { Note("<Click>"); }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls())
            Note("<Drop> " + url.toString());
        event->acceptProposedAction();
    }
    void closeEvent(QCloseEvent* event) override {
        Note("closed");
        event->accept();
        QCoreApplication::exit(3);
    }

private:
    QString Log;
    QMenuBar* Bar = nullptr;

    void AddItem(QMenu* menu, const QString& text) {
        QAction* action = menu->addAction(text);
        const QString caption = QString(text).remove('&').section('\t', 0, 0);
        QObject::connect(action, &QAction::triggered, this,
                         [this, caption] { Note("<Menu> " + caption); });
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool withMenu = argc >= 3 && qstrcmp(argv[2], "MenuWindow") == 0;
    // Programs describe themselves on the accessibility bus only when asked.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString title = QString::fromLocal8Bit(argv[2]);
    THelperWindow window(QString::fromLocal8Bit(argv[1]), title != "NoDrops");
    window.setWindowTitle(title);
    if (withMenu)
        window.AddMenuBar();
    window.show();
    window.NoteMenuBar();
    window.Note("shown");
    return app.exec();
}
