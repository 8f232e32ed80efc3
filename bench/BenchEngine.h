// The script engine as the benchmarks run it: every built-in command with its
// handler, errors kept quiet.
#pragma once

#include "script/ActionEval.h"
#include "script/CommandTable.h"
#include "script/Vars.h"

#include <string_view>

namespace qv::bench {

struct TEngine {
    TVarStore Vars;
    TCommandRegistry Registry;
    TActionEngine Engine{Vars, Registry};

    TEngine() {
        RegisterBuiltInCommands(Registry);
        RegisterBuiltInHandlers(Engine);
        Vars.ShowErrors = false;
    }
    void Run(std::string_view script) { Engine.RunAction(script, 0, 0, 0, "bench"); }
};

} // namespace qv::bench
