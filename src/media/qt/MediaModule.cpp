#include "media/qt/MediaModule.h"

#include "media/qt/QtMediaBackend.h"

extern "C" __attribute__((visibility("default"))) qv::IMediaBackend*
QvCreateMediaBackend(const qv::TMediaModuleSettings& settings) {
    auto* backend = new qv::TQtMediaBackend();
    backend->InputSuspended = settings.InputSuspended;
    return backend;
}
