// A small window for the X11 tests: it shows itself with the title given,
// accepts dropped files, and writes what it receives (keys as text, named
// keys in angle brackets, clicks, drops) to the log file given, line by
// line as it comes. Closing it politely writes "closed" and ends with 3.
//
//   qv_window_helper LOG TITLE
//
// Started with one file only (files handed over as by a drop), it writes
// "opened" to that file and ends.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

namespace {

class THelperWindow : public QWidget {
public:
    explicit THelperWindow(const QString& log) : Log(log) {
        setAcceptDrops(true);
        resize(240, 160);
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
    void closeEvent(QCloseEvent* event) override {
        Note("closed");
        event->accept();
        QCoreApplication::exit(3);
    }

private:
    QString Log;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        QFile opened(QString::fromLocal8Bit(argv[1]));
        return opened.open(QIODevice::Append) && opened.write("opened\n") > 0 ? 0 : 2;
    }
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    THelperWindow window(QString::fromLocal8Bit(argv[1]));
    window.setWindowTitle(QString::fromLocal8Bit(argv[2]));
    window.show();
    window.Note("shown");
    return app.exec();
}
