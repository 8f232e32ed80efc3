// The script boxes and the search: a message box opened and answered from a
// script (goal: below 20 ms a box on the offscreen platform), and FindFirst
// across 1,000 pages of text objects whose actions name 100 text files, with
// the only match at the end of the last file (goal: below 100 ms).
#include "BenchPlay.h"
#include "dialogs/FindForm.h"
#include "dialogs/QueryForm.h"
#include "shell/window/WorkForm.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace qv;
using qv::bench::App;
using qv::bench::TPlayed;

namespace {

constexpr int kPages = 1000;
constexpr int kFiles = 100;

void BM_MessageBoxOpenedAndAnswered(benchmark::State& state) {
    TPlayed play("TITLE=Boxes\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=100\r\nNEWPAGE=One\r\n");
    ShowBoxesWithoutScreen(true);
    // Answers each box as soon as it is up.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            if (auto* button = box->findChild<QPushButton*>("Button2"))
                button->click();
    });
    answer.start(0);
    for (auto _ : state)
        play.Run("MessageBox \"Question\" \"Shall we go on?|There is more.\" \"Yes|No\" \"A\"");
    ShowBoxesWithoutScreen(false);
    if (play.Form->Vars().GetVariable("A") != "2")
        state.SkipWithError("the box was not answered");
}
BENCHMARK(BM_MessageBoxOpenedAndAnswered)->Unit(benchmark::kMillisecond)->Iterations(200);

// 1,000 pages, each with a text object; every tenth page's enter action
// opens one of 100 text files of about 10 KB. Only the last file holds the
// word searched for, at its end.
std::string SearchedPublication(const qvtest::TTempDir& dir) {
    std::string text = "TITLE=Search\r\nSCREENWIDTH=400\r\nSCREENHEIGHT=300\r\nSHOWERRORS=No\r\n";
    const std::string filler = "The quick brown fox jumps over the lazy dog. ";
    for (int i = 0; i < kFiles; ++i) {
        std::string body;
        while (body.size() < 10000)
            body += filler + "\r\n";
        if (i == kFiles - 1)
            body += "needle";
        dir.Write("file" + std::to_string(i) + ".txt", body);
    }
    for (int p = 1; p <= kPages; ++p) {
        text += "NEWPAGE=Page " + std::to_string(p) + "\r\n";
        if (p % (kPages / kFiles) == 0)
            text += "PGENTERACTION=TextWindow \"T\" \"0\" \"0\" \"100\" \"100\" \"" +
                    HostToWindowsPath(
                        dir / ("file" + std::to_string(p / (kPages / kFiles) - 1) + ".txt")) +
                    "\" \"\"\r\n";
        text += "OBJECTTYPE=8\r\nNAME=T" + std::to_string(p) +
                "\r\nX=10\r\nY=10\r\nW=300\r\nH=100\r\nTEXT=" + filler + filler + "\r\n";
    }
    return text;
}

void BM_FindFirstToTheLastPage(benchmark::State& state) {
    qvtest::TTempDir files;
    TPlayed play(SearchedPublication(files));
    for (auto _ : state) {
        play.Run("FindFirst \"needle\" \"All\"");
        state.PauseTiming();
        TFindForm* window = play.Form->Search().Window();
        if (!window || window->MatchedFile().empty())
            state.SkipWithError("no match");
        play.Form->ChangePage(1, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FindFirstToTheLastPage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
