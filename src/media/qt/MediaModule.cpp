/*
 * Exported entry that builds the Qt Multimedia back-end with the settings' script engine.
 */
#include "media/qt/MediaModule.h"

#include "media/qt/QtMediaBackend.h"

extern "C" __attribute__((visibility("default"))) qv::IMediaBackend*
QvCreateMediaBackend(const qv::TMediaModuleSettings& settings) {
    return new qv::TQtMediaBackend(settings.Scripts);
}
