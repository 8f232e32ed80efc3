/*
 * Answers the picture cache through the embedded store. Loads and probes succeed only while the
 * store is open, and names outside the store are turned into host paths.
 */
#include "imaging/StorePictureSource.h"

#include "system/PathMap.h"

namespace qv {

bool TStorePictureSource::LoadEmbedded(std::string_view name, std::string& bytes) {
    return Store.IsOpen() && Store.LoadEmbeddedToMemory(name, bytes) == 0;
}

bool TStorePictureSource::ProbeEmbedded(std::string_view name, int32_t& width, int32_t& height,
                                        bool& alpha) {
    // Reports the record's stored size and alpha flag without reading the picture's bytes, and
    // leaves the outputs untouched when there is no record.
    const LibRec* rec = Store.IsOpen() ? Store.FindEmbedded(name) : nullptr;
    if (!rec)
        return false;
    width = rec->Width;
    height = rec->Height;
    alpha = rec->Alpha;
    return true;
}

std::string TStorePictureSource::HostPath(std::string_view name) {
    return MapToHostPath(name);
}

} // namespace qv
