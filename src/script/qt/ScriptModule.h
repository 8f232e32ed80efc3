// The entry of the JavaScript module. The runtime carries the module inside
// its executable and opens it when a user function in JavaScript first
// runs, so that other publications never load Qt Qml and Qt Network; the
// tests link it instead.
#pragma once

#include "script/FunctionLoader.h"

namespace qv {

using TCreateScriptHost = IScriptLanguageHost* (*)();

} // namespace qv

// The host of user functions in JavaScript, owned by the caller.
extern "C" qv::IScriptLanguageHost* QvCreateScriptHost();
