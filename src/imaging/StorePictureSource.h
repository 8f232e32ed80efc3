// The picture cache's source over a publication's embedded store: pictures
// held there are read from memory and probed from their records; any other
// name is a Windows-style path mapped to a host file.
#pragma once

#include "imaging/PictureCache.h"
#include "shell/EmbeddedStore.h"

namespace qv {

class TStorePictureSource : public IPictureSource {
public:
    explicit TStorePictureSource(TEmbeddedStore& store) : Store(store) {}

    bool LoadEmbedded(std::string_view name, std::string& bytes) override;
    bool ProbeEmbedded(std::string_view name, int32_t& width, int32_t& height,
                       bool& alpha) override;
    std::string HostPath(std::string_view name) override;

private:
    TEmbeddedStore& Store;
};

} // namespace qv
