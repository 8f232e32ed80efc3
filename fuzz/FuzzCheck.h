// The fuzz targets' invariant check: a broken invariant aborts, which
// libFuzzer reports with the input that caused it.
#pragma once

#include <cstdlib>

namespace qvfuzz {

inline void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace qvfuzz
