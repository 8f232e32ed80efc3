// What the media commands ask of the main window: its texts, and the page
// area videos are placed on. Kept apart from the back-end, which the runtime
// opens only when media first play.
#pragma once

#include "media/MediaCommands.h"

#include <QWidget>
#include <functional>

namespace qv {

class TQtMediaHost : public IMediaHost {
public:
    std::function<std::string(int code)> Language;
    std::function<QWidget*()> VideoArea;

    std::string LanguageText(int code) override {
        return Language ? Language(code) : std::string();
    }
    void* VideoOwner() override { return VideoArea ? VideoArea() : nullptr; }
    TMciRect PageArea() override {
        QWidget* area = VideoArea ? VideoArea() : nullptr;
        if (!area)
            return {};
        return {0, 0, area->width(), area->height()};
    }
};

} // namespace qv
