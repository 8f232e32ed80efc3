// Typing 1,000 characters into an entry field bound to a variable, on a page
// of 300 other objects, against typing them into a plain QLineEdit of the
// same size in the same run. Every key goes through the window's event
// handling as a user's key does. The goal: a key costs the field and its
// variable, never a new layout or a repaint of the page; the counters give
// the pixels painted outside the field and the layout requests per key.
#include "BenchPlay.h"
#include "objects/inputs/QuarvelEditField.h"
#include "shell/window/WorkForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <benchmark/benchmark.h>
#include <string>

using namespace qv;
using qv::bench::App;
using qv::bench::TPlayed;

namespace {

constexpr int kKeys = 1000;

// The field, then rows of buttons, boxes, texts and lists around it.
std::string PageDefinition() {
    std::string text = "TITLE=Bench\r\nSCREENWIDTH=800\r\nSCREENHEIGHT=600\r\nNEWPAGE=Form\r\n"
                       "OBJECTTYPE=9\r\nNAME=Field\r\nX=10\r\nY=10\r\nW=300\r\nH=24\r\n"
                       "VARNAME=Typed\r\n";
    static const int kTypes[] = {3, 12, 8, 10, 5};
    for (int i = 0; i < 300; ++i)
        text += "OBJECTTYPE=" + std::to_string(kTypes[i % 5]) + "\r\nNAME=O" + std::to_string(i) +
                "\r\nX=" + std::to_string((i % 15) * 50) +
                "\r\nY=" + std::to_string(50 + (i / 15) * 26) + "\r\nW=48\r\nH=24\r\nTEXT=Item " +
                std::to_string(i) + "\r\n";
    return text;
}

// Counts, while it lives, the pixels that widgets paint outside `field`'s
// rectangle (what lies behind the field repaints inside it: that is the
// field's own cost) and the layout requests of any widget.
class TPageWork : public QObject {
public:
    explicit TPageWork(const QWidget* field) : Field(field) { App().installEventFilter(this); }
    ~TPageWork() override { App().removeEventFilter(this); }
    long long Pixels = 0;
    long long Layouts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++Layouts;
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        const QWidget* top = widget->window();
        const QRect field(Field->mapTo(top, QPoint(0, 0)), Field->size());
        QRegion beside =
            static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(top, QPoint(0, 0)));
        beside -= field;
        for (const QRect& r : beside)
            Pixels += static_cast<long long>(r.width()) * r.height();
        return false;
    }

private:
    const QWidget* Field;
};

// One key as the window delivers it, then the events it caused (the
// repaint among them) are handled.
void Type(QWidget* target, char c) {
    const QString text(QLatin1Char{c});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
}

void TypeAll(benchmark::State& state, QLineEdit* edit, const QWidget* field) {
    TPageWork work(field);
    long long keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit->clear();
        QCoreApplication::processEvents();
        work.Pixels = work.Layouts = 0;
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i)
            Type(edit, static_cast<char>('a' + i % 26));
        keys += kKeys;
    }
    if (edit->text().size() != kKeys)
        state.SkipWithError("the keys did not arrive");
    state.counters["pixels_beside/key"] = double(work.Pixels) / kKeys;
    state.counters["layouts/key"] = double(work.Layouts) / kKeys;
    state.counters["s/key"] =
        benchmark::Counter(double(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(keys);
}

void BM_TypeIntoBoundField(benchmark::State& state) {
    TPlayed play(PageDefinition());
    auto* field = qobject_cast<TQuarvelEditField*>(play.Form->FindObject("Field"));
    auto* edit = field ? field->findChild<QLineEdit*>() : nullptr;
    if (!edit) {
        state.SkipWithError("no field");
        return;
    }
    play.Form->activateWindow();
    edit->setFocus();
    TypeAll(state, edit, field);
    if (play.Form->Vars().GetVariable("Typed") != field->EditText())
        state.SkipWithError("the variable did not follow");
}
BENCHMARK(BM_TypeIntoBoundField)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypeIntoPlainLineEdit(benchmark::State& state) {
    App();
    QWidget window;
    window.resize(800, 600);
    QLineEdit edit(&window);
    edit.setGeometry(10, 10, 300, 24);
    edit.setFrame(false); // as the field's inner control
    window.show();
    window.activateWindow();
    edit.setFocus();
    QCoreApplication::processEvents();
    TypeAll(state, &edit, &edit);
}
BENCHMARK(BM_TypeIntoPlainLineEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return qv::bench::RunBenchmarks(argc, argv);
}
