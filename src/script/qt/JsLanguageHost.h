// Runs user functions written in JScript or JavaScript in QJSEngine, with
// the automation object "Publication" and its members made global. Other
// script languages (VBScript) have no engine here: the run fails with a text
// that says so, which stops nothing.
#pragma once

#include "script/FunctionLoader.h"

namespace qv {

class TJsLanguageHost : public IScriptLanguageHost {
public:
    TScriptOutcome RunStatements(TActionEval& caller, std::string_view language,
                                 std::string_view statements, int timeoutMs) override;
};

// Whether QJSEngine runs this language ("JScript", "JavaScript", any case).
bool IsJavaScriptLanguage(std::string_view language);

} // namespace qv
