// Reads arbitrary bytes as a registry hive file. What reads must write back
// to a file that reads as the same keys and values, and writing that again
// gives the same text.
#include "FuzzCheck.h"
#include "system/RegistryFile.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

namespace {

bool SameKeys(const TRegKeys& a, const TRegKeys& b) {
    if (a.size() != b.size())
        return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.Path != ib->second.Path ||
            ia->second.Values.size() != ib->second.Values.size())
            return false;
        auto va = ia->second.Values.begin();
        for (const auto& [name, value] : ib->second.Values) {
            if (va->first != name || va->second.Name != value.Name ||
                va->second.Type != value.Type || va->second.Data != value.Data ||
                va->second.Number != value.Number)
                return false;
            ++va;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TRegKeys keys;
    std::string error;
    if (!ParseRegistryFile(text, keys, error)) {
        Check(keys.empty() && !error.empty());
        return 0;
    }
    for (const auto& [folded, key] : keys)
        Check(folded == FoldRegName(key.Path));
    const std::string written = FormatRegistryFile(keys);
    TRegKeys again;
    Check(ParseRegistryFile(written, again, error));
    Check(SameKeys(keys, again));
    Check(FormatRegistryFile(again) == written);
    return 0;
}
