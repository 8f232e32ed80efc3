// A publication played by a main window in the benchmark's own process on
// whatever platform QT_QPA_PLATFORM names, as a user would see it.
#pragma once

#include "Compiler.h"
#include "shell/window/WorkForm.h"
#include "support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv::bench {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "quarvel_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The main of a benchmark program with widgets: offscreen unless the
// environment names a platform.
inline int RunBenchmarks(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

struct TPlayed {
    // `files` are embedded pictures, by name.
    explicit TPlayed(const std::string& definition,
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
        App();
        TStoreWriter writer;
        writer.Add("RUNTIME.PUB", 1, definition);
        for (const auto& [name, bytes] : files)
            writer.Add(name, 3, bytes);
        WritePublication(writer, "", Tmp / "pub.qvp");
        Form = std::make_unique<TWorkForm>();
        if (Form->Create(Tmp / "pub.qvp") != 0)
            std::abort();
        Form->show();
        while (!Form->Started())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::processEvents();
    }
    // Runs a script as a menu item would.
    void Run(const std::string& script) { Form->RunPublicationAction(script, {}, 0, 23); }

    qvtest::TTempDir Tmp;
    std::unique_ptr<TWorkForm> Form;
};

} // namespace qv::bench
