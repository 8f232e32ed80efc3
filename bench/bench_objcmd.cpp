// The object commands from a script against the same work done by direct Qt
// calls, in the same run: MoveObject 10,000 times (goal: only the old and
// the new rectangle repaint, at most twice the direct time), and 10,000
// ListBoxAddItem followed by ListBoxSort (goal: adding amortised O(1),
// sorting O(n log n), at most twice the direct time). The counters give
// the paint events and the painted pixels per command.
#include "BenchPlay.h"
#include "objects/inputs/ListObjects.h"
#include "shell/window/WorkForm.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <string>

using namespace qv;
using qv::bench::App;
using qv::bench::TPlayed;

namespace {

constexpr int kMoves = 10000;
constexpr int kItems = 10000;

// Counts the paint events of every widget and the pixels they cover.
class TPaintCounter : public QObject {
public:
    TPaintCounter() { App().installEventFilter(this); }
    ~TPaintCounter() override { App().removeEventFilter(this); }
    long long Events = 0;
    long long Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Events;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                Pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }
};

const std::string kPage = "TITLE=Bench\r\nSCREENWIDTH=400\r\nSCREENHEIGHT=300\r\nNEWPAGE=One\r\n"
                          "PAGECOLOR=16777215\r\n"
                          "OBJECTTYPE=5\r\nNAME=Box\r\nX=0\r\nY=0\r\nW=40\r\nH=30\r\n"
                          "FILLCOLOR=255\r\n"
                          "OBJECTTYPE=10\r\nNAME=List\r\nX=200\r\nY=0\r\nW=150\r\nH=200\r\n";

// The events handled as the script evaluator handles them between two
// lines: once 5 ms have passed since the last time.
class TYield {
public:
    TYield() { Clock.start(); }
    void operator()() {
        if (Clock.elapsed() < 5)
            return;
        Clock.restart();
        QCoreApplication::processEvents();
    }

private:
    QElapsedTimer Clock;
};

// The place of move i: a walk across the page.
QPoint MoveTarget(int i) {
    return {(i * 7) % 300, (i * 3) % 250};
}

std::string Script(const std::string& first, int count,
                   const std::function<std::string(int)>& line) {
    std::string text = first;
    for (int i = 0; i < count; ++i) {
        if (!text.empty())
            text += "\r\n";
        text += line(i);
    }
    return text;
}

void Report(benchmark::State& state, const TPaintCounter& paints, long long commands) {
    state.counters["paints/cmd"] = double(paints.Events) / double(commands);
    state.counters["pixels/cmd"] = double(paints.Pixels) / double(commands);
    state.SetItemsProcessed(commands);
}

void BM_MoveObjectScript(benchmark::State& state) {
    TPlayed play(kPage);
    const std::string script = Script({}, kMoves, [](int i) {
        const QPoint p = MoveTarget(i);
        return "MoveObject \"Box\" \"" + std::to_string(p.x()) + "\" \"" + std::to_string(p.y()) +
               "\"";
    });
    TPaintCounter paints;
    long long commands = 0;
    for (auto _ : state) {
        play.Run(script);
        QCoreApplication::processEvents();
        commands += kMoves;
    }
    Report(state, paints, commands);
}
BENCHMARK(BM_MoveObjectScript)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same walk with a plain widget on a plain surface, the events handled
// as the evaluator handles them between two lines.
void BM_MoveObjectDirect(benchmark::State& state) {
    App();
    QWidget window;
    window.resize(400, 300);
    window.setAutoFillBackground(true);
    QWidget box(&window);
    box.setGeometry(0, 0, 40, 30);
    box.setAutoFillBackground(true);
    QPalette red = box.palette();
    red.setColor(QPalette::Window, Qt::red);
    box.setPalette(red);
    window.show();
    QCoreApplication::processEvents();
    TPaintCounter paints;
    long long commands = 0;
    for (auto _ : state) {
        TYield yield;
        for (int i = 0; i < kMoves; ++i) {
            box.move(MoveTarget(i));
            yield();
        }
        QCoreApplication::processEvents();
        commands += kMoves;
    }
    Report(state, paints, commands);
}
BENCHMARK(BM_MoveObjectDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListAddAndSortScript(benchmark::State& state) {
    TPlayed play(kPage);
    // Items in a scrambled order, so that the sort has work to do.
    const std::string script = Script({}, kItems,
                                      [](int i) {
                                          return "ListBoxAddItem \"List\" \"0\" \"Item " +
                                                 std::to_string((i * 7919) % kItems) + "\"";
                                      }) +
                               "\r\nListBoxSort \"List\"";
    auto* list = qobject_cast<TQuarvelListBox*>(play.Form->FindObject("List"));
    TPaintCounter paints;
    long long commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        play.Run("ListBoxDeleteItem \"List\" \"ALL\"");
        state.ResumeTiming();
        play.Run(script);
        QCoreApplication::processEvents();
        commands += kItems + 1;
    }
    if (list->ItemCount() != kItems)
        state.SkipWithError("the list did not fill");
    Report(state, paints, commands);
}
BENCHMARK(BM_ListAddAndSortScript)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListAddAndSortDirect(benchmark::State& state) {
    App();
    QWidget window;
    window.resize(400, 300);
    QListWidget list(&window);
    list.setGeometry(200, 0, 150, 200);
    list.setUniformItemSizes(true);
    window.show();
    QCoreApplication::processEvents();
    TPaintCounter paints;
    long long commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
        TYield yield;
        for (int i = 0; i < kItems; ++i) {
            list.addItem(QString("Item %1").arg((i * 7919) % kItems));
            yield();
        }
        list.sortItems();
        QCoreApplication::processEvents();
        commands += kItems + 1;
    }
    Report(state, paints, commands);
}
BENCHMARK(BM_ListAddAndSortDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return qv::bench::RunBenchmarks(argc, argv);
}
