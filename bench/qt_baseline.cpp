// The smallest Qt Widgets program a start-up can be compared with: it opens
// a 640×480 window, paints it once and ends.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class TOnce : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x33, 0x66, 0x99));
        if (!Painted) {
            Painted = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool Painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TOnce window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
