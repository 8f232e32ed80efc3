// A page of 2,000 objects of mixed types: building it from the definition
// model, showing it the first time, the memory it takes, and the broadcast
// of one variable change when 10 of the 2,000 objects are bound to it. The
// goal is that a broadcast costs the bound objects, not all of them.
#include "objects/ObjectFactory.h"
#include "objects/QuarvelObj.h"
#include "script/ActionEval.h"
#include "script/CommandTable.h"
#include "script/Vars.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/Definition.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace qv;

namespace {

constexpr int kObjects = 2000;
constexpr int kBound = 10;

// The common types, in turn; every 200th object is bound to [Hit].
std::string PageDefinition() {
    static const int kTypes[] = {kObjTypePushButton,  kObjTypeRectangle, kObjTypeCircle,
                                 kObjTypeLine,        kObjTypeText,      kObjTypeEntryField,
                                 kObjTypeListBox,     kObjTypeComboBox,  kObjTypeCheckBox,
                                 kObjTypeRadioButton, kObjTypeTrackBar,  kObjTypeRoundRect,
                                 kObjTypePolygon,     kObjTypeTimer};
    std::string text = "TITLE=Bench\r\nSCREENWIDTH=800\r\nSCREENHEIGHT=600\r\nNEWPAGE=Crowd\r\n";
    for (int i = 0; i < kObjects; ++i) {
        const bool bound = i % (kObjects / kBound) == 0;
        const int type = bound ? kObjTypeEntryField : kTypes[i % std::size(kTypes)];
        const int x = (i * 37) % 760, y = (i * 53) % 570;
        text += "OBJECTTYPE=" + std::to_string(type) + "\r\nNAME=O" + std::to_string(i) +
                "\r\nX=" + std::to_string(x) + "\r\nY=" + std::to_string(y) +
                "\r\nW=40\r\nH=24\r\nFILLCOLOR=" + std::to_string(i * 2654435761u % 0xFFFFFF) +
                "\r\nTEXT=Item " + std::to_string(i) + "\r\n";
        if (type == kObjTypeLine)
            text += "X1=" + std::to_string(x) + "\r\nY1=" + std::to_string(y) +
                    "\r\nX2=" + std::to_string(x + 40) + "\r\nY2=" + std::to_string(y + 20) +
                    "\r\n";
        if (type == kObjTypePolygon)
            text += "POINTS=3,0,0,40,0,20,24\r\n";
        text += "VARNAME=" + std::string(bound ? "Hit" : "V" + std::to_string(i)) + "\r\n";
    }
    return text;
}

const TPublicationModel& Model() {
    static const TPublicationModel model = [] {
        TPublicationModel m;
        ParseDefinitionText(PageDefinition(), {}, m);
        return m;
    }();
    return model;
}

// Variables, evaluator and objects as the main window joins them.
class TWorld : public IVarHost {
public:
    TWorld() {
        Objects.Vars = &Vars;
        Objects.Engine = &Engine;
        Surface = std::make_unique<TQuarvelBackground>();
        Surface->resize(800, 600);
    }
    ~TWorld() override { Surface.reset(); }
    void NotifyVariableChanged(const std::string& name, const std::string& value) override {
        Objects.Broadcast(name, value);
    }
    void Build() {
        BuildObjects(Model().Pages[1].Objects, Surface.get(), &Objects, {});
        SendObjectMessage(Surface.get(), kOmInit);
    }

    TVarStore Vars{this};
    TCommandRegistry Registry;
    TActionEngine Engine{Vars, Registry};
    TObjectContext Objects;
    std::unique_ptr<TQuarvelBackground> Surface;
};

// Resident memory now, from the kernel's page count.
long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What one built and shown page adds to the resident memory; first, so
// that no freed memory of other runs is reused. Only the first run of the
// process can tell: later repetitions reuse the memory the first one freed,
// so they report the first one's figure.
void BM_PageMemory(benchmark::State& state) {
    Model();
    static long grown = -1;
    for (auto _ : state) {
        if (grown >= 0)
            continue;
        const long before = ResidentKb();
        TWorld world;
        world.Build();
        world.Surface->show();
        benchmark::DoNotOptimize(world.Surface->grab().cacheKey());
        grown = ResidentKb() - before;
    }
    state.counters["page_kb"] = double(grown);
    state.counters["per_object_kb"] = double(grown) / kObjects;
}
BENCHMARK(BM_PageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ConstructPage(benchmark::State& state) {
    Model();
    for (auto _ : state) {
        TWorld world;
        world.Build();
        benchmark::DoNotOptimize(world.Surface.get());
        state.PauseTiming();
        world.Surface.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
    state.counters["peak_kb"] = double(PeakKb());
}
BENCHMARK(BM_ConstructPage)->Unit(benchmark::kMillisecond);

// Showing the page paints every object once.
void BM_FirstShow(benchmark::State& state) {
    Model();
    for (auto _ : state) {
        state.PauseTiming();
        TWorld world;
        world.Build();
        state.ResumeTiming();
        world.Surface->show();
        const QPixmap shown = world.Surface->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        state.PauseTiming();
        world.Surface.reset();
        state.ResumeTiming();
    }
    state.counters["peak_kb"] = double(PeakKb());
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

// SetVar of [Hit]: 10 of the 2,000 objects take the value. Arg 1 sets a
// variable no object uses.
void BM_Broadcast(benchmark::State& state) {
    TWorld world;
    world.Build();
    const char* name = state.range(0) ? "Nobody" : "Hit";
    int i = 0;
    for (auto _ : state)
        world.Vars.SetVariable(name, std::to_string(++i));
    state.counters["bound_to_any"] = double(world.Objects.BoundCount());
}
BENCHMARK(BM_Broadcast)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the broadcast would cost if every object were asked (the message
// sent to all 2,000): the comparison for the index.
void BM_BroadcastToEveryObject(benchmark::State& state) {
    TWorld world;
    world.Build();
    int i = 0;
    for (auto _ : state) {
        const std::string value = std::to_string(++i);
        world.Vars.SetVariable("Hit", value);
        for (TQuarvelObj* object : ObjectsOf(world.Surface.get())) {
            TObjMessageEvent event(kOmVarChanged, "[HIT]", value);
            QCoreApplication::sendEvent(object, &event);
        }
    }
}
BENCHMARK(BM_BroadcastToEveryObject)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
