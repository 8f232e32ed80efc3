/*
 * Exports the factory that returns a new TJsLanguageHost owned by the caller.
 */
#include "script/qt/ScriptModule.h"

#include "script/qt/JsLanguageHost.h"

extern "C" __attribute__((visibility("default"))) qv::IScriptLanguageHost* QvCreateScriptHost() {
    return new qv::TJsLanguageHost();
}
