// Cursor files come with publications: the reader must take any bytes.
#include "platform/CursorFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto cursor =
        qv::ReadCursorFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (cursor && cursor->IconBytes.size() < 22)
        __builtin_trap(); // a cursor is always handed on with its icon directory
    return 0;
}
