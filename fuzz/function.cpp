// User-function files on arbitrary input: the header, its declarations and
// the body, then the rewriting of the body with each declared name.
#include "FuzzCheck.h"
#include "script/FunctionLoader.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qv::TUserFunction f = qv::ParseUserFunction(text);
    qvfuzz::Check(f.Params.size() <= static_cast<size_t>(qv::kMaxFunctionParams));
    qvfuzz::Check(f.Body.size() <= text.size() * 2);
    for (const qv::TFunctionParam& p : f.Params) {
        qvfuzz::Check(p.Kind >= 1 && p.Kind <= 7 && p.Kind != 2);
        // Replacing a name with itself gives the body back.
        qvfuzz::Check(qv::ReplaceParamName(f.Body, p.Name, p.Name) == f.Body);
    }
    return 0;
}
