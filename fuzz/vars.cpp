// The variable store on arbitrary input: typed assignments, substitution
// under every flag, and a variables file loaded, saved and loaded again.
// The input layout and the checks are in VarsDriver.h.
#include "support/VarsDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem =
        qvfuzz::RunVarsInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_vars: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
